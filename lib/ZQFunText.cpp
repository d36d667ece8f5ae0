// Text, number, money and date helpers of ZQFun. Decimal displays round the decimal value that
// the number is written as, half away from zero, on digit strings: binary rounding noise never
// moves a result across the half-way point.
#include "lib/ZQFun.h"

#include "lib/ZQFileUnit.h"
#include "platform/core/Exceptions.h"
#include "platform/ui/Services.h"

#include <QApplication>
#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QHostAddress>
#include <QHostInfo>
#include <QLocale>
#include <QScreen>
#include <QSysInfo>

#include <cmath>
#include <string>

namespace {

// A decimal number: sign, magnitude digits (no leading zeros except "0") and the number of
// those digits that lie after the decimal point.
struct Decimal {
    // For -12.50 negative is true, digits is "1250" and scale is 2.
    bool negative = false;
    std::string digits = "0";
    int scale = 0;

    bool isZero() const { return digits.find_first_not_of('0') == std::string::npos; }

    void normalize()
    {
        // Strips all leading zeros, then puts back as many as the scale needs: "5" with scale 2
        // becomes "005", that is 0.05. The other methods rely on there being at least scale + 1
        // digits.
        const size_t lead = digits.find_first_not_of('0');
        digits.erase(0, lead == std::string::npos ? digits.size() : lead);
        while (int(digits.size()) < scale + 1)   // at least one digit before the point
            digits.insert(digits.begin(), '0');
        // Zero has no sign, so a small negative value rounded to nothing does not show as "-0.00".
        if (isZero())
            negative = false;
    }

    // The shortest text that reads back as the double, as exact decimal digits.
    static Decimal fromDouble(double v)
    {
        Decimal d;
        // Infinity and NaN have no digits and become 0.
        if (!std::isfinite(v))
            return d;
        QString text = QString::number(v, 'e', QLocale::FloatingPointShortest);   // d.ddde±x
        d.negative = text.startsWith(QLatin1Char('-'));
        if (d.negative)
            text.remove(0, 1);
        const qsizetype e = text.indexOf(QLatin1Char('e'));
        QString mantissa = text.left(e);
        const int exponent = text.mid(e + 1).toInt();
        int fraction = 0;
        const qsizetype dot = mantissa.indexOf(QLatin1Char('.'));
        if (dot >= 0) {
            fraction = int(mantissa.size() - dot - 1);
            mantissa.remove(dot, 1);
        }
        std::string digits = mantissa.toStdString();
        // 1234.5 is written 1.2345e+03: four digits after the point less the exponent 3 leaves
        // scale 1 for "12345". For 1e+05 the scale would be -5, so five zeros are appended and it
        // becomes 0.
        int scale = fraction - exponent;
        if (scale < 0) {
            digits.append(size_t(-scale), '0');
            scale = 0;
        }
        d.digits = digits;
        d.scale = scale;
        d.normalize();
        return d;
    }

    // Rounded (half away from zero) or padded to n decimals.
    Decimal rounded(int n) const
    {
        Decimal r = *this;
        if (r.scale <= n) {
            r.digits.append(size_t(n - r.scale), '0');
            r.scale = n;
            r.normalize();
            return r;
        }
        // 2.675 to two decimals: "2675" has scale 3, so three digits are kept, and the dropped 5
        // raises "267" to "268", giving 2.68. The binary value lies just below 2.675, which is why
        // the digits decide. For n of 0 or more at least n + 1 digits remain.
        const size_t keep = r.digits.size() - size_t(r.scale - n);
        const bool up = r.digits[keep] >= '5';
        r.digits.erase(keep);
        r.scale = n;
        if (r.digits.empty())
            r.digits.assign(1, '0');
        // Only the magnitude grows and the sign stays, which makes it away from zero: -2.5 becomes
        // -3.
        if (up)
            r.addToMagnitude(1);
        r.normalize();
        return r;
    }

    // magnitude += units (of the last digit)
    void addToMagnitude(int units)
    {
        int carry = units;
        for (size_t i = digits.size(); i-- > 0 && carry;) {
            int v = digits[i] - '0' + carry;
            carry = v / 10;
            digits[i] = char('0' + v % 10);
        }
        // A carry that outlives the last digit becomes new leading digits: 999 plus 1 leaves "000"
        // and then gets a 1 in front.
        while (carry) {
            digits.insert(digits.begin(), char('0' + carry % 10));
            carry /= 10;
        }
    }

    // magnitude -= units; the magnitude must be at least units
    void subtractFromMagnitude(int units)
    {
        // Borrows from right to left: "100" less 1 becomes "099", and normalize later removes the
        // zero. A borrow left over at the front would be lost, hence the condition on the
        // magnitude.
        int borrow = units;
        for (size_t i = digits.size(); i-- > 0 && borrow;) {
            int v = digits[i] - '0' - borrow % 10;
            borrow /= 10;
            if (v < 0) {
                v += 10;
                ++borrow;
            }
            digits[i] = char('0' + v);
        }
    }

    long long smallMagnitude() const   // only for magnitudes of a few units
    {
        // The result is only compared with a few units, so for long numbers a fixed large value
        // serves as well and the conversion cannot overflow.
        return digits.size() > 15 ? 1000000000000000LL : std::stoll(digits);
    }

    // Adds k units of the last digit, signed.
    void addUnits(int k)
    {
        if (k == 0)
            return;
        const bool sameDirection = (k > 0) != negative;   // magnitude grows
        const int units = k < 0 ? -k : k;
        // Zero has no direction of its own, so it takes the sign of k.
        if (sameDirection || isZero()) {
            if (isZero())
                negative = k < 0;
            addToMagnitude(units);
        } else if (smallMagnitude() >= units) {
            subtractFromMagnitude(units);
        } else {
            // The step crosses zero: -0.1 plus 3 units has magnitude 1, so 3 - 1 = 2 units remain
            // on the other side, giving 0.2. The new digits lack their leading zero until
            // normalize puts it back.
            const long long m = smallMagnitude();
            digits = std::to_string(units - m);
            negative = !negative;
        }
        normalize();
    }

    QString toText() const
    {
        std::string s = digits;
        if (scale > 0)
            s.insert(s.size() - size_t(scale), 1, '.');
        QString out = QString::fromStdString(s);
        if (negative && !isZero())
            out.prepend(QLatin1Char('-'));
        return out;
    }

    // Meant for the output of toText only: an exponent, a plus sign or blanks would end up among
    // the digits unchecked.
    static Decimal fromText(const QString &text)   // "-123.45" as written by toText
    {
        Decimal d;
        QString t = text;
        d.negative = t.startsWith(QLatin1Char('-'));
        if (d.negative)
            t.remove(0, 1);
        const qsizetype dot = t.indexOf(QLatin1Char('.'));
        if (dot >= 0) {
            d.scale = int(t.size() - dot - 1);
            t.remove(dot, 1);
        }
        d.digits = t.toStdString();
        if (d.digits.empty())
            d.digits.assign(1, '0');
        d.normalize();
        return d;
    }
};

// The value in fixed-point notation with n decimals, rounded half away from zero.
QString fixed(double value, int n)
{
    QString s = Decimal::fromDouble(value).rounded(n).toText();
    return s.isEmpty() ? QStringLiteral("0") : s;
}

// Trims leading and trailing blanks and control characters.
QString trimControl(const QString &s)
{
    // Everything up to the ordinary space is cut. Wider Unicode blanks stay, unlike with
    // QString::trimmed.
    qsizetype b = 0, e = s.size();
    while (b < e && s.at(b).unicode() <= ' ')
        ++b;
    while (e > b && s.at(e - 1).unicode() <= ' ')
        --e;
    return s.mid(b, e - b);
}

// One character of a digit text as its capital, empty for anything not a digit.
QString capitalAt(const QString &digits, qsizetype i)
{
    const QChar c = digits.at(i);
    // isDigit also accepts digits of other scripts, for which subtracting '0' would give a wrong
    // index; the limit of 128 keeps to 0 to 9.
    return c.isDigit() && c.unicode() < 128 ? DigitCapital(c.unicode() - '0') : QString();
}

} // namespace

// Reads an amount as people type it: all up to the first ￥ is dropped, then the commas, so
// "￥1,234.50" gives 1234.5. Empty or unreadable text gives 0 and no error, so callers cannot tell
// it from a real zero.
double StrToMoney(const QString &text)
{
    QString s = text;
    const qsizetype yuan = s.indexOf(QChar(0xFFE5));   // ￥
    if (yuan >= 0)
        s = s.mid(yuan + 1);
    s = trimControl(s);
    while (s.contains(QLatin1Char(','))) {
        s.remove(s.indexOf(QLatin1Char(',')), 1);
        s = trimControl(s);
    }
    if (s.isEmpty())
        return 0;
    bool ok = false;
    // The C locale fixes the point as decimal sign, whatever the system settings are.
    const double v = QLocale::c().toDouble(s, &ok);
    return ok && std::isfinite(v) ? v : 0;
}

QString FormatRounded(int decimals, const QString &mode, double value)
{
    // Anything outside 1 to 9 decimals means whole numbers.
    const int n = decimals >= 1 && decimals <= 9 ? decimals : 0;
    // k moves the threshold of the ordinary rounding from 5 to 5 - k. With "五舍六入" and one decimal,
    // 0.15 becomes 0.14 and gives 0.1, while 0.16 becomes 0.15 and gives 0.2. With "二舍三入", 0.13
    // becomes 0.15 and gives 0.2. An unknown mode rounds half up in the usual way.
    int k = 0;
    if (mode == QStringLiteral("五舍六入"))
        k = -1;
    else if (mode == QStringLiteral("三舍四入"))
        k = 1;
    else if (mode == QStringLiteral("二舍三入"))
        k = 2;
    else if (mode == QStringLiteral("一舍二入"))
        k = 3;
    else
        return fixed(value, n);
    // One more decimal than kept, then k units of that decimal, then rounding: all exact.
    Decimal d = Decimal::fromText(fixed(value, n + 1));
    d.addUnits(k);
    QString s = d.rounded(n).toText();
    return s.isEmpty() ? QStringLiteral("0") : s;
}

QString DigitCapital(int digit)
{
    static const char *const names[10] = {"零", "壹", "贰", "叁", "肆", "伍", "陆", "柒", "捌", "玖"};
    return digit >= 0 && digit <= 9 ? QString::fromUtf8(names[digit]) : QString();
}

// Writes one group of up to four digits; the unit of the group is added by IntegerToCapital. Zeros
// at the end are not written, and zeros between other digits give a single 零: 1050 becomes 壹仟零伍拾
// and 1005 becomes 壹仟零伍. Other lengths give an empty text.
QString FourDigitsToCapital(const QString &digits)
{
    const QString ling = QStringLiteral("零");
    const QString shi = QStringLiteral("拾");
    const QString bai = QStringLiteral("佰");
    const QString qian = QStringLiteral("仟");
    auto z = [&](qsizetype i) { return digits.at(i) == QLatin1Char('0'); };
    auto c = [&](qsizetype i) { return capitalAt(digits, i); };

    // The last three digits after a thousands digit that is not 0.
    auto lastThree = [&](qsizetype h) -> QString {
        // h, t and o are the positions of the hundreds, tens and ones, so the same rules serve a
        // three-digit group from 0 and a four-digit one from 1.
        const qsizetype t = h + 1, o = h + 2;
        if (!z(h)) {
            if (!z(t))
                return c(h) + bai + c(t) + shi + (z(o) ? QString() : c(o));
            return c(h) + bai + (z(o) ? QString() : ling + c(o));
        }
        if (!z(t))
            return ling + c(t) + shi + (z(o) ? QString() : c(o));
        return z(o) ? QString() : ling + c(o);
    };

    switch (digits.size()) {
    case 1:
        return z(0) ? QString() : c(0);
    case 2:
        if (z(0))
            return ling + (z(1) ? QString() : c(1));
        return c(0) + shi + (z(1) ? QString() : c(1));
    case 3:
        // lastThree would give an empty text for three zeros, so this case comes first.
        if (z(0) && z(1) && z(2))
            return ling;
        return lastThree(0);
    case 4:
        if (!z(0))
            return c(0) + qian + lastThree(1);
        if (!z(1)) {
            // 0 H T O keeps its leading 零; the other forms with a hundreds digit drop it.
            if (!z(2) && !z(3))
                return ling + lastThree(1);
            return lastThree(1);
        }
        return lastThree(1);
    default:
        return {};
    }
}

QString IntegerToCapital(const QString &digits)
{
    const qsizetype n = digits.size();
    if (n <= 4)
        return FourDigitsToCapital(digits);
    // The groups of four are cut from the right, so only the first may be shorter: 12345 splits
    // into 1 and 2345 and gives 壹万贰仟叁佰肆拾伍.
    if (n <= 8)
        return FourDigitsToCapital(digits.left(n - 4)) + QStringLiteral("万")
            + FourDigitsToCapital(digits.right(4));
    if (n <= 12)
        return FourDigitsToCapital(digits.left(n - 8)) + QStringLiteral("亿")
            + FourDigitsToCapital(digits.mid(n - 8, 4)) + QStringLiteral("万")
            + FourDigitsToCapital(digits.right(4));
    // Beyond twelve digits the user gets a message and the caller an empty text, not an exception.
    MessageWarn(QStringLiteral("所处理数据超出范围!"));
    return {};
}

QString CentsToCapital(const QString &cents)
{
    if (cents.size() > 3)
        MessageWarn(QStringLiteral("数据出错"));
    // The text includes the decimal point, so the digits stand at 1 and 2: ".05" gives 零伍分, ".50"
    // gives 伍角 and ".55" gives 伍角伍分.
    const QString j = cents.size() > 1 ? capitalAt(cents, 1) : QString();
    const QString f = cents.size() > 2 ? capitalAt(cents, 2) : QString();
    const QString ling = QStringLiteral("零");
    if (j == ling && f == ling)
        return {};
    if (j == ling)
        return ling + f + QStringLiteral("分");
    if (f == ling)
        return j + QStringLiteral("角");
    return j + QStringLiteral("角") + f + QStringLiteral("分");
}

// For "-1234.5" the sign becomes 负, the rest is formatted as 1234.50, and the parts join to
// 负壹仟贰佰叁拾肆元伍角整.
QString AmountToCapital(const QString &amount)
{
    QString text = amount.isEmpty() ? QStringLiteral("0") : amount;
    QString sign;
    if (text.startsWith(QLatin1Char('-'))) {
        sign = QStringLiteral("负");
        text.remove(0, 1);
    }
    const QString formatted = fixed(StrToMoney(text), 2);
    const qsizetype dot = formatted.indexOf(QLatin1Char('.'));
    const QString integerPart = formatted.left(dot);
    // The point stays with the cents, as CentsToCapital expects it.
    const QString centsPart = formatted.mid(dot, 3);
    const bool noCents = centsPart == QLatin1String(".00");
    // Tested after the rounding, so 0.004 gives an empty text just like 0.
    if (noCents && integerPart == QLatin1String("0"))
        return {};
    QString result = sign + IntegerToCapital(integerPart);
    result += QStringLiteral("元");
    if (!noCents)
        result += CentsToCapital(centsPart);
    // The closing 整 is added unless the amount goes down to 分.
    if (!result.contains(QStringLiteral("分")))
        result += QStringLiteral("整");
    // For an amount below one the integer part is empty and the text would begin with the unit:
    // 0.50 ends as 伍角整.
    if (result.startsWith(QStringLiteral("元")))
        result.remove(0, 1);
    return result;
}

// n counts the separators to pass: in "a,b,c" 1 gives b, 2 gives c and -1 gives the last piece,
// whatever their number. 0, other negative numbers and too large ones give an empty text; with -1
// a text without separator comes back whole.
QString SplitItem(const QString &text, const QString &separator, int n)
{
    if (separator.isEmpty())
        return n == -1 ? text : QString();
    if (n == -1) {
        const qsizetype last = text.lastIndexOf(separator);
        return last < 0 ? text : text.mid(last + separator.size());
    }
    if (n < 1)
        return {};
    qsizetype pos = -1;
    for (int i = 0; i < n; ++i) {
        // The search goes on after the whole separator, so matches of a longer one cannot overlap.
        pos = text.indexOf(separator, pos < 0 ? 0 : pos + separator.size());
        if (pos < 0)
            return {};
    }
    const qsizetype start = pos + separator.size();
    const qsizetype next = text.indexOf(separator, start);
    return next < 0 ? text.mid(start) : text.mid(start, next - start);
}

QString PadLeftZeros(const QString &text, int n)
{
    if (n <= 0)
        return {};
    // It also cuts: for n = 3, "7" gives "007" and "12345" gives "345". At most nine zeros are
    // added, so a short text with a large n stays shorter than n.
    return (QStringLiteral("000000000") + text).right(n);
}

QString ExtractDirPart(const QString &path)
{
    // Both separators count: stored paths may come from either kind of system.
    const qsizetype last = std::max(path.lastIndexOf(QLatin1Char('\\')), path.lastIndexOf(QLatin1Char('/')));
    // The separator itself is dropped, so "a/b/c.db" gives "a/b". A path without one is returned
    // unchanged, not as empty.
    return last < 0 ? path : path.left(last);
}

bool IsDirectory(const QString &path)
{
    return !path.isEmpty() && QFileInfo(path).isDir();
}

QString GetTempDirectory()
{
    QString dir = QDir::tempPath();
    // The result ends with a slash, so a file name can be appended directly.
    if (!dir.endsWith(QLatin1Char('/')))
        dir += QLatin1Char('/');
    return dir;
}

QString GetWorkingDirectory()
{
    return QDir::currentPath();
}

QString HostToIp(const QString &hostName)
{
    if (hostName.trimmed().isEmpty())
        return {};
    // This lookup blocks the calling thread until the name is resolved or has failed.
    const QHostInfo info = QHostInfo::fromName(hostName.trimmed());
    if (info.error() != QHostInfo::NoError)
        return {};
    for (const QHostAddress &a : info.addresses()) {
        bool ok = false;
        const quint32 v4 = a.toIPv4Address(&ok);
        // The first address that can be written as IPv4 wins; others are passed over. The text
        // ends with a blank, which callers have to allow for when they compare or join it.
        if (ok)
            return QStringLiteral("%1.%2.%3.%4 ")
                .arg((v4 >> 24) & 0xFF).arg((v4 >> 16) & 0xFF).arg((v4 >> 8) & 0xFF).arg(v4 & 0xFF);
    }
    return {};
}

QString ReadComputerName()
{
    // A computer name has at most 15 characters.
    return QSysInfo::machineHostName().left(15);
}

void DeleteTableFiles(const QString &folder)
{
    if (folder.isEmpty())
        return;   // an empty path would mean the working directory
    QDir dir(folder);
    if (!dir.exists())
        return;
    // Only files directly in the folder are looked at, hidden ones included. Names are compared in
    // upper case, so the case on disk does not matter.
    for (const QFileInfo &f : dir.entryInfoList(QDir::Files | QDir::Hidden)) {
        const QString ext = QLatin1Char('.') + f.suffix().toUpper();
        if (ext != QLatin1String(".DB") && ext != QLatin1String(".MB"))
            continue;
        if (f.fileName().toUpper() == QLatin1String("SYS_BACK_TABLE.DB"))
            continue;
        // The result is not looked at: a file that cannot be removed stays, and the loop goes on.
        QFile::remove(f.absoluteFilePath());
    }
}

int CheckScreenResolution()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    // Without a screen the width is 0, which counts as narrow and leads to the warning too.
    const int width = screen ? screen->geometry().width() : 0;
    NarrowScreenWarning(width);
    return width;
}

// True means that the warning was shown and the mode change was requested, not that the change
// took effect. The message comes first because it announces the black flicker.
bool NarrowScreenWarning(int screenWidth)
{
    if (screenWidth >= 1024)
        return false;
    MessageWarnTo(QApplication::activeWindow(),
                  QStringLiteral("系统需要1024 × 768的屏幕分辨率才能正常显示,系统要调整分辨率到1024 × 768，"
                                 "您以后在运行本软件前请将屏幕分辨率设定为：1024 × 768,此时屏幕会闪一下出现黑屏"));
    ui::changeDisplayMode(1024, 768, 24);
    return true;
}

int IntMax(int a, int b) { return a > b ? a : b; }
int IntMin(int a, int b) { return a < b ? a : b; }

// Takes two or three groups of digits, the year being optional. *date is written only on success,
// and date may be null for a mere check.
bool TryStrToDate(const QString &text, QDate *date)
{
    const QString t = text.trimmed();
    const QString sep = DateSeparator.isEmpty() ? QStringLiteral("-") : DateSeparator;
    const QStringList parts = t.split(sep);
    if (parts.size() < 2 || parts.size() > 3)
        return false;
    for (const QString &p : parts) {
        // The limit of four digits also keeps toInt below from overflowing.
        if (p.isEmpty() || p.size() > 4)
            return false;
        for (QChar c : p)
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return false;
    }
    // The order of year, month and day in the short date format.
    QString order;
    // Only the first appearance of each letter counts: "dd/mm/yyyy" gives "dmy". A format that
    // lacks one of the three falls back to "ymd".
    for (QChar c : ShortDateFormat.toLower())
        if ((c == QLatin1Char('y') || c == QLatin1Char('m') || c == QLatin1Char('d')) && !order.contains(c))
            order += c;
    if (order.size() != 3)
        order = QStringLiteral("ymd");
    int y = QDate::currentDate().year(), m = 0, d = 0;
    bool yearGiven = parts.size() == 3;
    int yearDigits = 4;
    int i = 0;
    for (QChar c : order) {
        // With two parts the year keeps its default, the current one, and no part is used up: in
        // the order "dmy", 5-3 is the fifth of March.
        if (c == QLatin1Char('y') && !yearGiven)
            continue;
        const QString &p = parts.at(i++);
        const int v = p.toInt();
        if (c == QLatin1Char('y')) {
            y = v;
            yearDigits = int(p.size());
        } else if (c == QLatin1Char('m')) {
            m = v;
        } else {
            d = v;
        }
    }
    // The digits typed decide, not the value: "0099" is taken as the year 99 as it stands.
    if (yearGiven && yearDigits <= 2) {
        // If this year is 2025 and the window 50, the threshold is 1975: 80 becomes 1980, while 30
        // becomes 1930, lies before the threshold and moves to 2030. With a window of 0 the year
        // stays in the current century.
        const int threshold = QDate::currentDate().year() - TwoDigitYearCenturyWindow;
        y += (threshold / 100) * 100;
        if (TwoDigitYearCenturyWindow > 0 && y < threshold)
            y += 100;
    }
    const QDate result(y, m, d);
    // Catches days and months out of range, such as 31 February, which the digit checks let
    // through.
    if (!result.isValid())
        return false;
    if (date)
        *date = result;
    return true;
}

QDate StrToDate(const QString &text)
{
    QDate d;
    if (!TryStrToDate(text, &d))
        throw core::ConvertError(QStringLiteral("'%1' is not a valid date").arg(text));
    return d;
}

QString DateToStr(const QDate &date)
{
    if (!date.isValid())
        return {};
    const QString f = ShortDateFormat.isEmpty() ? QStringLiteral("yyyy-mm-dd") : ShortDateFormat;
    QString out;
    for (qsizetype i = 0; i < f.size();) {
        const QChar c = f.at(i).toLower();
        // A run of the same letter, in either case, is one unit, and its length chooses the form:
        // for 5 March 2024 "yyyy-m-dd" gives 2024-3-05, and "yy" gives 24.
        qsizetype run = 1;
        while (i + run < f.size() && f.at(i + run).toLower() == c)
            ++run;
        if (c == QLatin1Char('y'))
            out += run <= 2 ? QStringLiteral("%1").arg(date.year() % 100, 2, 10, QLatin1Char('0'))
                            : QStringLiteral("%1").arg(date.year(), 4, 10, QLatin1Char('0'));
        else if (c == QLatin1Char('m'))
            out += run >= 2 ? QStringLiteral("%1").arg(date.month(), 2, 10, QLatin1Char('0'))
                            : QString::number(date.month());
        else if (c == QLatin1Char('d'))
            out += run >= 2 ? QStringLiteral("%1").arg(date.day(), 2, 10, QLatin1Char('0'))
                            : QString::number(date.day());
        else if (c == QLatin1Char('/'))
            out += QString(DateSeparator).repeated(int(run));
        else
            out += QString(f.at(i)).repeated(int(run));
        i += run;
    }
    return out;
}
