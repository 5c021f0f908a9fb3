#include "app/shell/ConnectionLog.h"

#include "app/shell/ExitSignals.h"
#include "base/Exception.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace {

QString reason(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const Exception& e) {
        return e.Message();
    } catch (const std::exception& e) {
        return QString::fromLocal8Bit(e.what());
    } catch (...) {
    }
    return QStringLiteral("an error that carries no message");
}

// The server's text comes in lines; the log keeps one line per failure.
QString one_line(const QString& text) {
    static const QRegularExpression breaks(QStringLiteral("\\s*[\\r\\n]+\\s*"));
    return text.trimmed().replace(breaks, QStringLiteral(" / "));
}

} // namespace

QString connection_log_file() {
    // Only an absolute path counts, as the XDG base directories say.
    QString state = QString::fromLocal8Bit(qgetenv("XDG_STATE_HOME"));
    if (!QDir::isAbsolutePath(state))
        state = QDir::homePath() + QStringLiteral("/.local/state");
    return state + QStringLiteral("/veltor-admin/veltor-admin.log");
}

void log_connection_failure(const QString& path, const QString& user,
                            std::exception_ptr error) noexcept {
    try {
        const QString what = QStringLiteral("cannot connect to %1 as %2: %3")
                                 .arg(path, user, one_line(reason(error)));
        SayOnStandardError(what);
        const QString file = connection_log_file();
        QFile log(file);
        if (!QDir().mkpath(QFileInfo(file).absolutePath()) ||
            !log.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text)) {
            SayOnStandardError(QStringLiteral("cannot write the log %1").arg(file));
            return;
        }
        const QString stamp = QDateTime::currentDateTime().toString(Qt::ISODate);
        log.write((stamp + u' ' + what + u'\n').toUtf8());
    } catch (...) {
        // Telling why is a help, never a reason for start-up to fail.
    }
}
