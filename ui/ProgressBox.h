#pragma once
// The box a long piece of work shows while the user waits: window-modal over
// its parent's window, a label, a bar, and Cancel. The box takes no text from
// the language files itself: its callers pass theirs, translated.

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

class QProgressDialog;
class QWidget;

class TProgressBox : public QObject {
    Q_OBJECT
public:
    // Hidden until shown; a child of parent under objectName, where those who
    // look for the box find it.
    TProgressBox(QWidget* parent, const QString& objectName, const QString& cancelText);
    ~TProgressBox() override;
    TProgressBox(const TProgressBox&) = delete;
    TProgressBox& operator=(const TProgressBox&) = delete;

    void SetTitle(const QString& title);
    // A label that stays as it is.
    void SetLabel(const QString& text);
    // A label that counts: the prefix and the count Step was last given,
    // 0 until the first step.
    void SetCountLabel(const QString& prefix);
    // The count at which the work is done, for a bar that fills; without one
    // (0) the bar only shows that work goes on.
    void SetMaximum(int maximum);

    // At once, and painted before the work begins on this thread.
    void ShowNow();
    // Only once the event loop has run for delayMs: work that ends sooner
    // flashes no box and leaves the window its activation.
    void ShowAfter(int delayMs);
    // Also stops a pending ShowAfter. True when the box was showing.
    bool Hide();
    bool IsVisible() const;

    // The work has come to count: the bar and the label follow, the box's
    // events run (so that Cancel can be pressed), and the answer is whether
    // the work should go on.
    bool Step(qint64 count);
    bool Cancelled() const;

    // The box itself, for a filter that lets the user's input reach it only.
    QWidget* Widget() const;

signals:
    // Cancel was pressed, or the box was closed.
    void canceled();

private:
    void ShowCount(qint64 count);

    QPointer<QProgressDialog> dialog_;
    QTimer showTimer_;
    QString countPrefix_;
    bool counting_ = false;
};
