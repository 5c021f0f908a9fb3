#include "ui/ProgressBox.h"

#include <QCoreApplication>
#include <QProgressDialog>

TProgressBox::TProgressBox(QWidget* parent, const QString& objectName, const QString& cancelText)
    : dialog_(new QProgressDialog(parent)) {
    dialog_->setObjectName(objectName);
    dialog_->setCancelButtonText(cancelText);
    dialog_->setRange(0, 0);
    // The box stays up at the end of the range: the work, not the bar, says
    // when it is over.
    dialog_->setAutoClose(false);
    dialog_->setAutoReset(false);
    dialog_->setWindowModality(Qt::WindowModal);
    connect(dialog_, &QProgressDialog::canceled, this, &TProgressBox::canceled);
    showTimer_.setSingleShot(true);
    connect(&showTimer_, &QTimer::timeout, dialog_, [this] { dialog_->show(); });
}

TProgressBox::~TProgressBox() {
    // Its parent may have taken it down first.
    delete dialog_;
}

void TProgressBox::SetTitle(const QString& title) {
    dialog_->setWindowTitle(title);
}

void TProgressBox::SetLabel(const QString& text) {
    counting_ = false;
    dialog_->setLabelText(text);
}

void TProgressBox::SetCountLabel(const QString& prefix) {
    counting_ = true;
    countPrefix_ = prefix;
    ShowCount(0);
}

void TProgressBox::SetMaximum(int maximum) {
    dialog_->setRange(0, maximum);
}

void TProgressBox::ShowNow() {
    dialog_->setMinimumDuration(0);
    dialog_->show();
    QCoreApplication::processEvents();
}

void TProgressBox::ShowAfter(int delayMs) {
    // The box would show itself on its own timer (at once, or after four
    // seconds); here it shows on ours only.
    dialog_->reset();
    dialog_->hide();
    showTimer_.start(delayMs);
}

bool TProgressBox::Hide() {
    showTimer_.stop();
    if (!dialog_)
        return false;
    const bool shown = dialog_->isVisible();
    dialog_->hide();
    return shown;
}

bool TProgressBox::IsVisible() const {
    return dialog_ && dialog_->isVisible();
}

bool TProgressBox::Step(qint64 count) {
    // Without a maximum there is no bar to fill, only the count to show.
    if (dialog_->maximum() > 0)
        dialog_->setValue(static_cast<int>(count));
    if (counting_)
        ShowCount(count);
    QCoreApplication::processEvents();
    return !dialog_->wasCanceled();
}

bool TProgressBox::Cancelled() const {
    return dialog_ && dialog_->wasCanceled();
}

QWidget* TProgressBox::Widget() const {
    return dialog_;
}

void TProgressBox::ShowCount(qint64 count) {
    dialog_->setLabelText(countPrefix_ + u' ' + QString::number(count));
}
