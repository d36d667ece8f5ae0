#include "tests/support/PdfText.h"

#include <QProcess>

namespace testsupport {

namespace {

// Radicals of the supplement block that stand for a simplified character of their own (NFKC
// leaves them as they are), and characters whose glyph the fonts share with another one.
QString unifyRadicals(QString s)
{
    static const struct {
        char16_t radical;
        char16_t character;
    } table[] = {
        {0x2EA0, u'民'}, {0x2EB0, u'纟'}, {0x2EC5, u'见'}, {0x2EC6, u'角'}, {0x2EC8, u'讠'}, {0x2EC9, u'贝'},
        {0x2ECB, u'车'}, {0x2ED0, u'钅'}, {0x2ED3, u'长'}, {0x2ED4, u'门'}, {0x2ED8, u'青'}, {0x2ED9, u'韦'},
        {0x2EDA, u'页'}, {0x2EDB, u'风'}, {0x2EDC, u'飞'}, {0x2EE0, u'饣'}, {0x2EE2, u'马'}, {0x2EE3, u'骨'},
        {0x2EE5, u'鱼'}, {0x2EE6, u'鸟'}, {0x2EE7, u'卤'}, {0x2EE8, u'麦'}, {0x2EE9, u'黄'}, {0x2EEA, u'黾'},
        {0x2EEC, u'齐'}, {0x2EEE, u'齿'}, {0x2EF0, u'龙'}, {0x2EF3, u'龟'},
    };
    for (QChar &c : s) {
        // The CJK fonts here draw 户 with the glyph of 戶, which the PDF then names.
        if (c == QChar(u'戶')) {
            c = QChar(u'户');
            continue;
        }
        if (c.unicode() < 0x2E80 || c.unicode() > 0x2EFF)
            continue;
        for (const auto &e : table)
            if (c.unicode() == e.radical)
                c = QChar(e.character);
    }
    return s;
}

} // namespace

QString pdfText(const QString &path)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return {};
    return unifyRadicals(QString::fromUtf8(p.readAllStandardOutput()).normalized(QString::NormalizationForm_KC));
}

QStringList pdfPages(const QString &path)
{
    QStringList pages = pdfText(path).split(QLatin1Char('\f'));
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty())
        pages.removeLast();
    return pages;
}

} // namespace testsupport
