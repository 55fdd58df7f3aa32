#pragma once
// A line of text across the bottom of the window that tells what happened without
// stopping the user (another program's changes read in, merged, a file gone), with a
// button that puts it away. A screen reader hears each note as an alert.

#include <QFrame>
#include <functional>

class QLabel;
class QToolButton;

class NoteBar : public QFrame {
    Q_OBJECT
public:
    explicit NoteBar(QWidget* parent = nullptr);

    // Shows text, in place of any note before it.
    void Say(const QString& text);
    void Dismiss();
    QString Text() const;

    // After the bar was shown or hidden, so the window can lay itself out again.
    std::function<void()> OnShownChanged;

    QLabel* Label = nullptr;
    QToolButton* CloseButton = nullptr;
};
