#pragma once
// The client's side of the document protocol (the common routines of the document windows):
// one TCP connection per command to the file server on the database server's host, at the port
// of its endpoint row. Uploads and downloads move blocks of at most 32768 bytes, each asked for
// by its own line; the GUI stays alive between blocks.
//
// One command at a time: a command started while another one runs (a window reached through
// the event loop during a transfer) is refused with a message and changes nothing.

#include <QString>

namespace net { class TcpClient; }
class TZQThread;

// The TCP client the main window owns and hands to every window that talks to the file server.
using TFileServerClient = net::TcpClient;

// The endpoint row into FileServerDir, FileServerIp, FileServerPort ("9225" when its port is
// empty) and FileServerInternetIp; all four empty and false when there is no row.
bool ReadFileServerSettings();
// SERVER_IP of the endpoint row (empty when there is none).
void ReadFileServerIp(QString &address);

// Uploads the local file as the stored file of the record id; true only when the server
// confirmed with "END". The progress window is closed before each failure message.
bool FileServerSave(TFileServerClient &connection, const QString &localPath, const QString &recordId,
                    TZQThread *progress = nullptr);
// Downloads the stored file of the record id into the local path (replacing a file there); true
// only when the whole file arrived. A failed download leaves no local file.
bool FileServerReceive(TFileServerClient &connection, const QString &localPath, const QString &recordId);
// The same without a word to the user, for a copy the client keeps for itself: Copied when the
// whole file arrived, NoFile when the server has none for the id (or an empty one), Failed
// otherwise (no local file left then).
enum class TStoredCopy { Copied, NoFile, Failed };
TStoredCopy FileServerCopyStored(TFileServerClient &connection, const QString &localPath, const QString &recordId);
// Two-phase deletion: queue the stored files of an archive (ZQ_ARCHIVE_MASTER_TABLE) or detail
// record (ZQ_ARCHIVE_DETAIL_TABLE), or of one file, before the rows go; confirm the same key
// after. True when the server answered "DELETE_END".
bool FileServerDeleteMaster(TFileServerClient &connection, const QString &tableName, const QString &recordId);
bool FileServerDeleteFile(TFileServerClient &connection, const QString &fileId);
bool FileServerDeleteCheck(TFileServerClient &connection, const QString &key);

// True while a document command runs.
bool FileServerCommandRunning();

// The host part of a database server text ("host\instance", "host:port") where the file server
// is reached.
QString FileServerHostOf(const QString &serverAddress);
