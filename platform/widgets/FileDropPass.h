#pragma once
// A text field takes a file dropped on it as the file's name typed in. Where a dropped
// file means "open it", the field lets such drops go on to the widgets around it and
// keeps taking dropped text.

class QWidget;

void PassFileDropsOn(QWidget* field);
