/*
 * Turns an exception into one message for the user. AppException picks a report function by the
 * exception's type; engine errors are first looked up in a table of known codes, and the box with
 * class name and codes follows when the lookup finds nothing. The steps share the flag handled:
 * AppException clears it, MapEngineError and ReportConvertError set it, and ShowUnhandledError
 * reads and clears it. The text functions at the end let other code word its own failure messages
 * in the same way.
 */
#include "lib/ExceptUnit.h"

#include "lib/ZQFileUnit.h"
#include "lib/ZQFun.h"
#include "platform/db/Errors.h"
#include "platform/ui/Application.h"

#include <cxxabi.h>
#include <cstdlib>
#include <typeinfo>

namespace {

// Set once a specific message has been shown for the current exception, so that the generic
// error box does not follow it.
bool handled = false;

struct MappedError {
    quint16 code;
    quint8 category;
    quint8 subCode;
    const char *message;
};

const char *const lostText = "与数据库服务器的连接中断过，现在已经重新连接，刚才的操作没有完成，请再操作一次";
const char *const changedText = "数据已被其它用户修改,请重新查找刷新该记录,查看其它用户修改后的数据";

// A row matches when code, category and subcode are all equal and the entry's native error is 0,
// so an error that carries a native number is not translated here.
const MappedError mappedErrors[] = {
    {core::engine::ForeignKeyViolation, 38, 6, "其它的数据库表中存在对该纪录的引用,纪录不能删除"},
    {core::engine::CannotOpen, 42, 18, "数据库打开过程发生错误"},
    {core::engine::ConnectionLost, 42, 19, lostText},
    {core::engine::KeyViolation, 38, 1, "数据库主键重复"},
    {core::engine::RecordChanged, 42, 11, changedText},
    {core::engine::ValueTooLarge, 39, 45, "数据太大,不能保存数据"},
    {core::engine::ObjectInUse, 40, 3, "有未关闭的数据表"},
};

QString messageOf(const std::exception &e)
{
    if (auto *ce = dynamic_cast<const core::Error *>(&e))
        return ce->message();
    // A core::Error has its text as a QString; what() of other exceptions is taken as bytes in the
    // local 8-bit encoding.
    return QString::fromLocal8Bit(e.what());
}

} // namespace

QString ExceptionClassName(const std::exception &error)
{
    if (auto *ce = dynamic_cast<const core::Error *>(&error))
        return QString::fromLatin1(ce->className());
    int status = 0;
    const char *mangled = typeid(error).name();
    char *demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    // When demangling fails, the raw type name is shown instead.
    QString name = QString::fromLatin1(status == 0 && demangled ? demangled : mangled);
    // __cxa_demangle allocates its result with malloc, so it is released with free, which also
    // accepts the null pointer of a failure.
    std::free(demangled);
    return name;
}

void AppException(QObject *, const std::exception &error)
{
    handled = false;
    // The first cast that succeeds decides, so the more specific type has to be tested before a
    // more general one it may derive from.
    if (auto *engine = dynamic_cast<const core::EngineError *>(&error))
        ReportEngineError(*engine);
    else if (dynamic_cast<const core::DatabaseError *>(&error))
        ReportException(error);
    else if (auto *convert = dynamic_cast<const core::ConvertError *>(&error))
        ReportConvertError(*convert);
    else if (dynamic_cast<const core::RangeError *>(&error))
        ReportException(error);
    else if (dynamic_cast<const core::Abort *>(&error))
        return;
    else
        ReportException(error);
}

void InstallAppExceptionHandler()
{
    ui::setExceptionHandler(&AppException);
}

void ReportEngineError(const core::EngineError &error)
{
    QString detail = QStringLiteral("ErrorCode:");
    QString text;
    if (!error.entries().isEmpty()) {
        const core::EngineErrorEntry &e = error.entries().first();
        text = e.message + QLatin1Char('\r');
        detail = QStringLiteral("ErrorCode: (%1,%2,%3,%4)")
                     .arg(unsigned(e.errorCode))
                     .arg(unsigned(e.category))
                     .arg(unsigned(e.subCode))
                     .arg(e.nativeError);
        // Runs before the box below: a known code shows its warning and leaves handled set, which
        // silences ShowUnhandledError. An error without entries skips the lookup and is shown with
        // a bare "ErrorCode:".
        MapEngineError(error, 0);
    }
    ShowUnhandledError(ExceptionClassName(error) + QLatin1Char(':') + detail + QLatin1Char('\t') + text);
}

void MapEngineError(const core::EngineError &error, int entryIndex)
{
    handled = true;
    if (entryIndex >= 0 && entryIndex < error.entries().size()) {
        const core::EngineErrorEntry &e = error.entries().at(entryIndex);
        for (const MappedError &m : mappedErrors) {
            if (e.errorCode == m.code && e.category == m.category && e.subCode == m.subCode
                && e.nativeError == 0) {
                const QString text = QString::fromUtf8(m.message);
                // The lost-connection text is shown as it is, because DatabaseFailureText would
                // add the same sentence a second time.
                MessageWarn(e.errorCode == core::engine::ConnectionLost ? text : DatabaseFailureText(error, text));
                return;
            }
        }
    }
    MessageWarn(QStringLiteral("数据库操作错误"));
    // No row matched, or the index was out of range: the flag is taken back so that the box with
    // the details follows this general warning.
    handled = false;
}

QString ConnectionLostText() { return QString::fromUtf8(lostText); }

QString RecordChangedText() { return QString::fromUtf8(changedText); }

QString DatabaseFailureText(const std::exception &error, const QString &text)
{
    auto *engine = dynamic_cast<const core::EngineError *>(&error);
    if (!engine || engine->entries().isEmpty())
        return text;
    // The first entry alone decides whether the connection was lost.
    if (engine->entries().first().errorCode == core::engine::ConnectionLost)
        return text + QStringLiteral("\r\n") + ConnectionLostText();
    if (db::serverFull(error))
        return text + QStringLiteral("\r\n") + ServerFullText(engine->entries().first().message);
    return text;
}

QString ServerFullText(const QString &reason)
{
    return QStringLiteral("数据库服务器的连接已满（请管理员增加它的max_connections）：") + reason;
}

void ReportConvertError(const core::ConvertError &error)
{
    const QString message = error.message();
    // Recognised by the English wording of the conversion message; with "-" as the separator the
    // user reads YYYY-MM-DD. A message with other wording is shown unchanged.
    if (message.contains(QLatin1String("is not a valid date")))
        MessageWarn(QStringLiteral("请按格式YYYY%1MM%1DD 输入日期").arg(DateSeparator));
    else if (message.contains(QLatin1String("Format '%d' invalid or incompatible with argument")))
        MessageWarn(QStringLiteral("指定的格式与参数类型不匹配!"));
    else
        MessageWarn(message);
    handled = true;
}

void ReportException(const std::exception &error)
{
    ShowUnhandledError(ExceptionClassName(error) + QLatin1Char(':') + messageOf(error));
}

void ShowUnhandledError(const QString &text)
{
    if (!handled)
        MessageError(text);
    // Cleared whether or not a box was shown, so one suppressed message does not silence the next.
    handled = false;
}
