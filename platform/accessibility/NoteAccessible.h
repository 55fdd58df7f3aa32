#pragma once
// The note bar as assistive technology sees it: an alert whose name is the note, so a
// screen reader reads it out when it shows and when its words change.

void InstallNoteAccessibility();
