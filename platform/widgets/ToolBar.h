#pragma once
// A toolbar of image-only buttons at fixed places, with a line along its top edge.

#include <QIcon>
#include <QToolButton>
#include <QWidget>
#include <functional>

class TToolButton : public QToolButton {
    Q_OBJECT
public:
    TToolButton(const QIcon& image, const QString& hint, QWidget* parent);
    // Runs on a click, with the button as sender; errors are shown and the program goes on.
    std::function<void(QObject* sender)> OnClick;
    QString Hint() const { return toolTip(); }
};

class TToolBar : public QWidget {
    Q_OBJECT
public:
    explicit TToolBar(QWidget* parent = nullptr);
    TToolButton* AddButton(int left, const QIcon& image, const QString& hint);

    static constexpr int ButtonWidth = 33;
    static constexpr int ButtonHeight = 23;
    static constexpr int ButtonTop = 2;

protected:
    void paintEvent(QPaintEvent* event) override;
};
