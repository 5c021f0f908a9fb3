// Attaching, detaching and what the connection learns about the server.

#include "fib/FIBDatabase.h"
#include "fib/FIBTransaction.h"
#include "fib/fib.h"

#include <QCoreApplication>
#include <QDir>
#include <QTimer>
#include <mutex>
#include <set>
#include <sys/socket.h>
#include <sys/stat.h>

namespace {

// Recursive: a before-connect hook may itself attach another connection.
std::recursive_mutex& AttachLock() {
    // One lock for the whole process, built on first use; Connect holds it across the socket
    // snapshot and the attach, so NewSocket can take the socket that appears as this attachment's.
    static std::recursive_mutex lock;
    return lock;
}

// Case-insensitive match against each name in turn; an empty list gives false. The charset names
// compared here come from the lc_ctype line as it is stored.
bool EqualsAnyCase(const QString& value, std::initializer_list<const char*> names) {
    for (const char* n : names)
        if (value.compare(QLatin1String(n), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// The process's connected stream sockets.
std::set<int> ConnectedStreamSockets() {
    std::set<int> sockets;
    // One entry per open descriptor of the process, named by its number; QDir::System makes the
    // listing include entries that are not plain files or directories, such as the links to
    // sockets.
    const QStringList fds = QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::System);
    for (const QString& name : fds) {
        bool number = false;
        const int fd = name.toInt(&number);
        struct stat st {};
        // Skips names that are not numbers, descriptors closed since the listing was taken, and
        // descriptors that are not sockets.
        if (!number || ::fstat(fd, &st) != 0 || !S_ISSOCK(st.st_mode))
            continue;
        int type = 0;
        socklen_t length = sizeof type;
        sockaddr_storage peer{};
        socklen_t peerLength = sizeof peer;
        // Keeps only stream sockets connected to an IPv4 or IPv6 peer: getpeername fails on
        // unconnected or listening sockets, and the family test leaves out local sockets.
        if (::getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &length) == 0 && type == SOCK_STREAM &&
            ::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peerLength) == 0 &&
            (peer.ss_family == AF_INET || peer.ss_family == AF_INET6))
            sockets.insert(fd);
    }
    return sockets;
}

// The one socket that appeared since before, or -1.
int NewSocket(const std::set<int>& before) {
    // Compares the current sockets with the earlier set; -1 both when none is new and when two or
    // more are, since then the attachment's socket cannot be picked. Example: before {5, 7}, now
    // {5, 7, 9} gives 9, and now {5, 7, 9, 11} gives -1.
    int found = -1;
    for (int fd : ConnectedStreamSockets()) {
        if (before.count(fd))
            continue;
        if (found >= 0)
            return -1;
        found = fd;
    }
    return found;
}

} // namespace

void TFIBDatabase::CutLostSocket() {
    // Shut down, not closed: the descriptor number stays held, so it is not reused while the
    // client library still uses it, and every read or write on it fails at once.
    if (socket_ >= 0)
        ::shutdown(socket_, SHUT_RDWR);
    socket_ = -1;
}

void TFIBDatabase::Connect(bool raiseOnFailure) {
    if (Connected())
        return;
    // Marks the four version parts as unknown (-1), so they are parsed again from the version text
    // this connect reads.
    for (int32_t& v : serverVersion_)
        v = -1;
    ISC_STATUS status = 0;
    {
        // The lock covers the socket snapshot, the attach and the comparison, so no other attach
        // in this process opens a socket in between.
        std::lock_guard<std::recursive_mutex> guard(AttachLock());
        // Checked again under the lock: a connection that became attached while this call waited
        // for the lock raises here instead of returning.
        if (Connected())
            FIBError(fibeDatabaseOpen);
        if (dbName_.isEmpty())
            FIBError(fibeDatabaseNameMissing);
        IIBClientLibrary& lib = ClientLibrary();
        // Links hear of the connect before DPB() is read below, so any DBParams change they make
        // is in the block that is sent.
        links_.ForEach(&TFIBBase::OnDatabaseConnecting, false);
        // No login dialog exists in this layer: the parameter lines carry the
        // credentials.
        const QByteArray& dpb = DPB();
        // Attaching is serialized, so the socket that appears is this
        // attachment's.
        const std::set<int> socketsBefore = ConnectedStreamSockets();
        // Both lengths are cast to short, so the name and the DPB must each stay within 32767
        // bytes; the library fills handle_ on success.
        status = lib.isc_attach_database(StatusVector(), static_cast<short>(dbName_.size()),
                                         dbName_.constData(), &handle_,
                                         static_cast<short>(dpb.size()), dpb.constData());
        RestoreFloatingPointControl();
        // Only a successful attach looks for its socket; -1 when no new socket or several new ones
        // appeared.
        socket_ = status == 0 ? NewSocket(socketsBefore) : -1;
    }
    if (status != 0) {
        // Cleared on failure, so Connected() stays false; the error stays in the status vector for
        // IBError.
        handle_ = 0;
        if (raiseOnFailure)
            IBError(ClientLibrary(), this);
        return;
    }
    // Cleared only once an attach has succeeded.
    connectionLost_ = false;
    // status is zero here, so this only restores floating point, stamps lastCallTime_ and restarts
    // the idle timer; it never raises.
    StatusCheck(status, false);
    // Server facts are read before any handler runs, so OnConnect, the listeners and the links all
    // see the version and charset flags.
    ReadServerFacts();
    if (OnConnect)
        OnConnect(this);
    // OnConnect runs first, then the listeners, then the links; the listeners and links are given
    // a Connected() check, since an earlier handler may have disconnected.
    connectListeners_.CallWhile([this] { return Connected(); }, this);
    links_.ForEach(&TFIBBase::OnDatabaseConnected, false, [this] { return Connected(); });
}

void TFIBDatabase::PrefetchAttachmentFacts() {
    // Cleared first, so answers from an earlier attachment never serve this one, even when the
    // request below fails.
    attachmentFacts_.clear();
    static const char items[] = {char(isc_info_attachment_id),     char(isc_info_db_sql_dialect),
                                 char(isc_info_firebird_version),  char(isc_info_version),
                                 char(frb_info_att_charset),       char(isc_info_ods_version),
                                 char(isc_info_ods_minor_version), char(isc_info_end)};
    // One buffer for all the items; an answer that does not fit ends in a truncation marker, where
    // the walk below stops, and the items after it are asked one by one later.
    QByteArray answer(4096, '\0');
    IIBClientLibrary& lib = ClientLibrary();
    // A status vector of its own: a failed prefetch leaves the calling thread's status vector as
    // it was.
    ISC_STATUS_ARRAY own{};
    const ISC_STATUS status = lib.isc_database_info(own, &handle_, short(sizeof items), items,
                                                    short(answer.size()), answer.data());
    RestoreFloatingPointControl();
    // Unanswered here, each item is asked on its own as before, and fails
    // there if it must.
    if (status != 0)
        return;
    // Each cluster is an item byte, a two-byte length and the value, so a two-byte value takes 3 +
    // 2 = 5 bytes and the next cluster starts 5 bytes further on.
    for (qsizetype at = 0; at + 3 <= answer.size();) {
        const auto item = static_cast<uint8_t>(answer[at]);
        if (item == isc_info_end || item == isc_info_truncated || item == isc_info_error)
            break;
        const int length = static_cast<int>(lib.isc_vax_integer(answer.constData() + at + 1, 2));
        // A length that would run past the buffer ends the walk instead of reading beyond it.
        if (length < 0 || at + 3 + length > answer.size())
            break;
        // Stored with its three-byte header, the same form DatabaseInfo checks in an answer from
        // the server.
        attachmentFacts_.insert(item, answer.mid(at, 3 + length));
        at += 3 + length;
    }
}

void TFIBDatabase::ReadServerFacts() {
    PrefetchAttachmentFacts();
    // -1 when the server does not answer.
    attachmentId_ = DatabaseInfoInt(isc_info_attachment_id, -1);
    serverTimeOffset_ = 0;
    databaseDialect_ = DatabaseInfoInt(isc_info_db_sql_dialect, 1);
    // The connection's dialect is lowered to the database's, never raised: a setting of 3 on a
    // dialect-1 database becomes 1.
    if (databaseDialect_ < sqlDialect_)
        sqlDialect_ = databaseDialect_;
    if (synchronizeTime_)
        SynchronizeServerTime();
    // Last, because it reads the prefetched version and ODS items.
    ComputeCharsetFlags();
}

namespace {

// A version item's answer: a count byte, a length byte, then the text.
QString VersionText(const QByteArray& answer) {
    // An answer shorter than two bytes, including the empty one DatabaseInfo gives for an
    // unanswered item, yields an empty string.
    if (answer.size() < 2)
        return QString();
    const int length = static_cast<uint8_t>(answer[1]);
    return QString::fromLocal8Bit(answer.mid(2, length));
}

} // namespace

void TFIBDatabase::ComputeCharsetFlags() {
    const QString firebirdVersion = VersionText(DatabaseInfo(isc_info_firebird_version));
    // Only a non-empty Firebird version answer marks the server as Firebird.
    serverIsFirebird_ = !firebirdVersion.isEmpty();
    serverVersionText_ =
        serverIsFirebird_ ? firebirdVersion : VersionText(DatabaseInfo(isc_info_version, 1024));
    // Parsed at once, after Connect reset the parts to -1, so the checks below compare against
    // this server's version.
    ParseServerVersion();
    serverIsInterBase8_ = !serverIsFirebird_ && ServerMajorVersion() >= 8;
    // The attachment's charset id is asked of the server only for Firebird 2 or later; every other
    // server is judged by the lc_ctype text.
    if (serverIsFirebird_ && ServerMajorVersion() >= 2) {
        // -1 when unanswered; that matches none of the ids tested here or in InUnicodeSet.
        const int32_t id = DatabaseInfoInt(frb_info_att_charset, -1);
        unicodeConnection_ = InUnicodeSet(id);
        noCharsetConnection_ = id == 0;
        textNeedsTranslation_ = unicodeConnection_ || noCharsetConnection_;
        // Version 2.1 or any later major passes: 2.1 and 3.0 do, 2.0 does not.
        const bool version21 =
            ServerMajorVersion() > 2 || (ServerMajorVersion() == 2 && ServerMinorVersion() >= 1);
        const int32_t odsMajor = OdsMajor(), odsMinor = OdsMinor();
        // ODS 11.1 or later: 12.0 passes, 11.0 does not.
        const bool ods111 = odsMajor > 11 || (odsMajor == 11 && odsMinor >= 1);
        columnCharsetTranslation_ = textNeedsTranslation_ && version21 && ods111;
        koi8Connection_ = id == 63 || id == 64;
    } else {
        // Judged from the text: an empty lc_ctype counts as no charset, like NONE.
        const QString charSet = connectParams_.CharSet();
        unicodeConnection_ = EqualsAnyCase(charSet, {"UNICODE_FSS", "UTF8"});
        noCharsetConnection_ = charSet.isEmpty() || EqualsAnyCase(charSet, {"NONE"});
        textNeedsTranslation_ = unicodeConnection_ || noCharsetConnection_;
        columnCharsetTranslation_ = false;
        koi8Connection_ = false;
    }
}

// From the fifth character to the one before the last, each non-digit ends a
// number: "LI-V3.0.11.33703 Firebird 3.0" gives 3, 0, 11, 33703.
void TFIBDatabase::ParseServerVersion() const {
    const QString& text = serverVersionText_;
    int index = 0;
    int32_t run = 0;
    // Stops after four numbers, and a text of five characters or fewer parses nothing; each
    // non-digit stores the run so far, so two non-digits in a row store a 0.
    for (qsizetype i = 4; i < text.size() - 1 && index < 4; ++i) {
        const QChar c = text[i];
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
            run = run * 10 + (c.unicode() - '0');
        } else {
            serverVersion_[index++] = run;
            run = 0;
        }
    }
    // Parts the text did not reach become 0, not -1, so the getters do not parse again.
    for (; index < 4; ++index)
        serverVersion_[index] = 0;
}

int32_t TFIBDatabase::ServerMajorVersion() const {
    // Parses only while the part is still -1, that is on the first call after Connect reset it.
    if (serverVersion_[0] < 0)
        ParseServerVersion();
    return serverVersion_[0];
}
int32_t TFIBDatabase::ServerMinorVersion() const {
    if (serverVersion_[1] < 0)
        ParseServerVersion();
    return serverVersion_[1];
}
int32_t TFIBDatabase::ServerReleaseVersion() const {
    if (serverVersion_[2] < 0)
        ParseServerVersion();
    return serverVersion_[2];
}
int32_t TFIBDatabase::ServerBuildVersion() const {
    if (serverVersion_[3] < 0)
        ParseServerVersion();
    return serverVersion_[3];
}

int32_t TFIBDatabase::OdsMajor() const {
    // -1 when not attached; otherwise DatabaseInfoInt serves the prefetched item or asks the
    // server, and it needs the const_cast because it is not const.
    if (!Connected())
        return -1;
    return const_cast<TFIBDatabase*>(this)->DatabaseInfoInt(isc_info_ods_version, -1);
}

int32_t TFIBDatabase::OdsMinor() const {
    if (!Connected())
        return -1;
    return const_cast<TFIBDatabase*>(this)->DatabaseInfoInt(isc_info_ods_minor_version, -1);
}

bool TFIBDatabase::PreFirebird2Server() const {
    // Also true when not attached, whatever the last server was.
    return !(Connected() && serverIsFirebird_ && ServerMajorVersion() >= 2);
}

bool TFIBDatabase::UnicodeConnection() const {
    // Attached: the flag computed at connect; otherwise judged from the lc_ctype line.
    if (Connected())
        return unicodeConnection_;
    return EqualsAnyCase(const_cast<TFIBDatabase*>(this)->connectParams_.CharSet(),
                         {"UNICODE_FSS", "UTF8"});
}

bool TFIBDatabase::TextNeedsTranslation() const {
    if (Connected())
        return textNeedsTranslation_;
    const QString charSet = const_cast<TFIBDatabase*>(this)->connectParams_.CharSet();
    // An empty or absent lc_ctype counts as needing translation, like NONE.
    return charSet.isEmpty() || EqualsAnyCase(charSet, {"UNICODE_FSS", "UTF8", "NONE"});
}

bool TFIBDatabase::KOI8Connection() const {
    if (Connected())
        return koi8Connection_;
    return EqualsAnyCase(const_cast<TFIBDatabase*>(this)->connectParams_.CharSet(),
                         {"KOI8R", "KOI8U"});
}

// Id 3 counts on every server; which other ids count depends on the server kind found at connect.
bool TFIBDatabase::InUnicodeSet(int charsetId) const {
    if (charsetId == 3)
        return true;
    if (serverIsFirebird_)
        return charsetId == 4;
    if (serverIsInterBase8_)
        return charsetId == 8 || charsetId == 59 || charsetId == 64;
    return false;
}

bool TFIBDatabase::CharsetIsUnicode(int charsetId) const {
    // With per-column translation or a charset-less connection, the column's own id decides and
    // ids above 255 never count; otherwise every id from 2 up counts on a Unicode connection.
    if (columnCharsetTranslation_ || noCharsetConnection_)
        return charsetId <= 255 && InUnicodeSet(charsetId);
    return UnicodeConnection() && charsetId >= 2;
}

int TFIBDatabase::CharsetBytesPerChar(int charsetId) const {
    // Id 3 gives 3 bytes even when not attached; every other id gives 1 then.
    if (charsetId == 3)
        return 3;
    if (!Connected())
        return 1;
    if (serverIsFirebird_ && charsetId == 4)
        return 4;
    if (serverIsInterBase8_) {
        if (charsetId == 8 || charsetId == 64)
            return 2;
        if (charsetId == 59)
            return 4;
    }
    return 1;
}

// --- disconnect ------------------------------------------------------------------

void TFIBDatabase::CallDisconnectEvent(const std::function<void(TFIBDatabase*)>& event,
                                       const char* name) {
    // An unassigned event does nothing.
    if (!event)
        return;
    // Both kinds of exception are raised again as an Exception that names this component and the
    // event, with the original message at the end; during destruction the text adds the hint about
    // destroyed components.
    try {
        event(this);
    } catch (const Exception& e) {
        const QString format =
            IsDestroying()
                ? QStringLiteral("Error of %s.%s. Probably you are trying to get access to "
                                 "destroyed components. %s")
                : QStringLiteral("Error of %s.%s. %s");
        throw Exception(FormatText(format, {FullComponentName(this), name, e.Message()}));
    } catch (const std::exception& e) {
        const QString format =
            IsDestroying()
                ? QStringLiteral("Error of %s.%s. Probably you are trying to get access to "
                                 "destroyed components. %s")
                : QStringLiteral("Error of %s.%s. %s");
        throw Exception(FormatText(format, {FullComponentName(this), name, e.what()}));
    }
}

void TFIBDatabase::EndTransactionsForDisconnect(bool force) {
    // Walks a copy, since ending a transaction may change transactions_; the index check skips one
    // that an earlier step removed.
    for (TFIBTransaction* t : std::vector<TFIBTransaction*>(transactions_)) {
        if (IndexOfTransaction(t) < 0 || !t->Active())
            continue;
        try {
            // Each ends in the hard form of its TimeoutAction; with force a failure is swallowed
            // and the next transaction is still ended.
            t->EndTransaction(HardForm(t->TimeoutAction()), true);
        } catch (...) {
            if (!force)
                throw;
        }
    }
}

void TFIBDatabase::Disconnect(bool force) {
    // Raises when not attached.
    CheckConnected();
    // Order: event, listeners, transactions, links, detach, links, event; a failure that escapes
    // before the detach leaves the connection attached.
    CallDisconnectEvent(BeforeDisconnect, "BeforeDisconnect");
    disconnectListeners_.Call(this);
    EndTransactionsForDisconnect(force);
    links_.ForEach(&TFIBBase::OnDatabaseDisconnecting, false, {}, force);
    // A refused detach is not reported: the connection is gone for us either way.
    client_->isc_detach_database(StatusVector(), &handle_);
    RestoreFloatingPointControl();
    handle_ = 0;
    // Only forgotten; nothing here shuts the socket down.
    socket_ = -1;
    StopIdleTimer();
    links_.ForEach(&TFIBBase::OnDatabaseDisconnected, false, {}, force);
    CallDisconnectEvent(AfterDisconnect, "AfterDisconnect");
}
