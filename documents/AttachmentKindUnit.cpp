/*
 * Tells the attachment windows what sets one kind apart from another: the table, columns, id
 * letter and layout keys come from a fixed array, the Chinese captions and messages from a word
 * set. A caller passes a TAttachmentKind; AttachmentKindInfo finds its row, and AttachmentWords
 * reads the Picture and Detail flags of that row to pick the texts. The row is shared and
 * constant, while the texts are built anew at each call. A separate check decides by extension
 * whether a file name counts as a picture.
 */
#include "documents/AttachmentKindUnit.h"

#include "lib/ZQFileUnit.h"

#include <QFileInfo>

// The enumerator's value is the index into the array, so DetailPicture, value 3, gets the fourth
// row. The argument must be one of the four enumerators. The array is static, so the returned
// reference stays valid after the call and callers may keep it.
const TAttachmentKindInfo &AttachmentKindInfo(TAttachmentKind kind)
{
    // Rows stand in the order of the enumerators of TAttachmentKind, and the values within a row
    // in the order of the struct's members. Eleven neighbouring values are strings, so the
    // compiler accepts two swapped ones and a window would then work with the wrong column or key.
    // The two picture kinds name the same layout table and key; the two document kinds share just
    // the key.
    static const TAttachmentKindInfo kinds[] = {
        {TAttachmentKind::MasterFile, false, false, QStringLiteral("ZQ_MARCHIVE_MASTER_FILE_TABLE"),
         QStringLiteral("ARCHIVE_RECORD_ID"), QStringLiteral("FILE_RECORD_ID"), QStringLiteral("B"),
         QStringLiteral("FILE_TITLE_NAME"), QStringLiteral("FILE_ORDER"), QStringLiteral("ARCHIVE_ID"),
         QStringLiteral("ARCHIVE_NAME"), QStringLiteral("SelectArchivesMasterFileForm"),
         QStringLiteral("SYS_SELECT_ARCHIVE_MASTER_FILE_TABLE"), QStringLiteral("SelectArchivesFileForm"), true},
        {TAttachmentKind::DetailFile, false, true, QStringLiteral("ZQ_DARCHIVE_MASTER_FILE_TABLE"),
         QStringLiteral("DETAIL_RECORD_ID"), QStringLiteral("FILE_RECORD_ID"), QStringLiteral("C"),
         QStringLiteral("FILE_TITLE_NAME"), QStringLiteral("FILE_ORDER"), QStringLiteral("DETAIL_ARCHIVE_ID"),
         QStringLiteral("DETAIL_ARCHIVE_NAME"), QStringLiteral("SelectArchivesDetailFileForm"),
         QStringLiteral("SYS_SELECT_ARCHIVE_DETAIL_FILE_TABLE"), QStringLiteral("SelectArchivesFileForm"), false},
        {TAttachmentKind::MasterPicture, true, false, QStringLiteral("ZQ_MARCHIVE_MASTER_PICTURE_TABLE"),
         QStringLiteral("ARCHIVE_RECORD_ID"), QStringLiteral("PICTURE_RECORD_ID"), QStringLiteral("A"),
         QStringLiteral("PICTURE_TITLE_NAME"), QStringLiteral("PICTURE_ORDER"), QStringLiteral("ARCHIVE_ID"),
         QStringLiteral("ARCHIVE_NAME"), QStringLiteral("SelectArchiveMasterPictureForm"),
         QStringLiteral("SYS_SELECT_ARCHIVE_PICTURE_TABLE"), QStringLiteral("SelectArchivePictureForm"), true},
        {TAttachmentKind::DetailPicture, true, true, QStringLiteral("ZQ_DARCHIVE_MASTER_PICTURE_TABLE"),
         QStringLiteral("DETAIL_RECORD_ID"), QStringLiteral("PICTURE_RECORD_ID"), QStringLiteral("D"),
         QStringLiteral("PICTURE_TITLE_NAME"), QStringLiteral("PICTURE_ORDER"), QStringLiteral("DETAIL_ARCHIVE_ID"),
         QStringLiteral("DETAIL_ARCHIVE_NAME"), QStringLiteral("SelectArchiveDetailPictureForm"),
         QStringLiteral("SYS_SELECT_ARCHIVE_PICTURE_TABLE"), QStringLiteral("SelectArchivePictureForm"), false},
    };
    return kinds[int(kind)];
}

// Picture chooses between the two word sets. Detail changes the list caption and, for documents,
// also the text for editing an empty list. A new member of TAttachmentWords needs a value in both
// branches, otherwise one set returns it empty.
TAttachmentWords AttachmentWords(TAttachmentKind kind)
{
    const TAttachmentKindInfo &info = AttachmentKindInfo(kind);
    TAttachmentWords w;
    if (!info.Picture) {
        // The detail caption is DetailTitleName followed directly by the fixed words; the archive
        // caption is fixed as a whole.
        w.ListCaption = info.Detail ? DetailTitleName + QStringLiteral("电子文档保存浏览窗口")
                                    : QStringLiteral("档案电子文档保存浏览窗口");
        w.ViewButton = QStringLiteral("浏览电子文档");
        w.EmptyListEdit = info.Detail ? QStringLiteral("没有电子文档资料") : QStringLiteral("没有电子文挡资料");
        w.DeleteFileFailed = QStringLiteral("该档案的电子文档资料删除过程发生错误");
        w.DeleteCheckFailed = QStringLiteral("电子文件删除过程发生错误");
        w.NoStoredFile = QStringLiteral("没有保存的电子文档");
        w.ExportChoice = QStringLiteral("导出电子文档");
        w.BrowseChoice = QStringLiteral("浏览电子文档");
        w.BatchAdd = QStringLiteral("批量增加电子文档");
        w.BatchExport = QStringLiteral("批量导出电子文档");
        w.BatchDelete = QStringLiteral("删除显示的电子文档");
        w.NoRightAdd = QStringLiteral("您没有档案的编辑权限,不可以增加新电子文件档案");
        w.ReviewedAdd = QStringLiteral("状态是 已审核 的档案不可以增加电子文档");
        w.BatchEmptyName = QStringLiteral("必须选择要保存的电子文档");
        // The edit dialog shows this text alone when a new row's upload fails; for a failed
        // replacement it adds a line break and OldFileKept.
        w.UploadFailed = QStringLiteral("电子文档保存过程发生错误");
        w.ExportFailed = QStringLiteral("电子文档导出过程发生错误");
        w.ExportDone = QStringLiteral("电子文档已经成功导出到");
        w.NoRightDelete = QStringLiteral("您没有档案的编辑权限,不可以删除电子文件档案");
        w.ReviewedDelete = QStringLiteral("状态是 已审核 的档案不可以删除电子文档");
        w.DeleteQuestion = QStringLiteral("是否删除显示的全部电子文档");
        w.BatchCheckFailed = QStringLiteral("电子文件删除过程发生错误");
        w.DialogCaption = QStringLiteral("档案电子文档保存窗口");
        // The dialog puts the stored title in double quotes between these two halves, so a row
        // titled a.doc asks: 以前保存的电子文档"a.doc"将被新选的电子文档替换，是否继续.
        w.ReplaceBefore = QStringLiteral("以前保存的电子文档");
        w.ReplaceAfter = QStringLiteral("将被新选的电子文档替换，是否继续");
        w.ChosenPathWithoutName = QStringLiteral("必须选择要保存的电子文档");
        w.SaveWithoutFile = QStringLiteral("必须选择要保存的电子文档");
        w.OldFileKept = QStringLiteral("以前保存的电子文档没有被替换");
    } else {
        w.ListCaption = info.Detail ? DetailTitleName + QStringLiteral("图片保存浏览窗口")
                                    : QStringLiteral("档案图片保存浏览窗口");
        w.ViewButton = QStringLiteral("浏览图片");
        w.EmptyListEdit = QStringLiteral("没有电子图片资料");
        w.DeleteFileFailed = QStringLiteral("该档案的电子图片资料删除过程发生错误");
        w.DeleteCheckFailed = QStringLiteral("电子图片文件删除过程发生错误");
        w.NoStoredFile = QStringLiteral("没有保存的图片");
        w.ExportChoice = QStringLiteral("导出图片");
        w.BrowseChoice = QStringLiteral("浏览图片");
        w.BatchAdd = QStringLiteral("批量增加电子图片");
        w.BatchExport = QStringLiteral("批量导出电子图片");
        w.BatchDelete = QStringLiteral("删除显示的电子图片");
        w.NoRightAdd = QStringLiteral("您没有档案的编辑权限,不可以增加新电子图片档案");
        w.ReviewedAdd = QStringLiteral("状态是 已审核 的档案不可以增加电子图片");
        w.BatchEmptyName = QStringLiteral("必须选择要保存的电子图片");
        w.UploadFailed = QStringLiteral("电子图片保存过程发生错误");
        w.ExportFailed = QStringLiteral("电子图片导出过程发生错误");
        w.ExportDone = QStringLiteral("电子图片已经成功导出到");
        w.NoRightDelete = QStringLiteral("您没有档案的编辑权限,不可以删除电子图片档案");
        w.ReviewedDelete = QStringLiteral("状态是 已审核 的档案不可以删除电子图片");
        w.DeleteQuestion = QStringLiteral("是否删除显示的全部电子图片");
        // Here the batch text differs from DeleteCheckFailed, while the document set has the same
        // words in both, so the two members cannot be merged.
        w.BatchCheckFailed = QStringLiteral("电子图片删除过程发生错误");
        w.DialogCaption = QStringLiteral("档案图片保存窗口");
        w.ReplaceBefore = QStringLiteral("以前保存的图片");
        w.ReplaceAfter = QStringLiteral("将被新选的图片替换，是否继续");
        w.ChosenPathWithoutName = QStringLiteral("必须选择要保存的图片");
        w.SaveWithoutFile = QStringLiteral("必须选择要保存的图片文件");
        w.OldFileKept = QStringLiteral("以前保存的图片没有被替换");
    }
    return w;
}

// Judges by the end of the name; the file itself is not opened. The edit dialog calls this after
// its open dialog has returned, in addition to setting PictureFileFilter there.
bool IsPictureFileName(const QString &fileName)
{
    const QString name = fileName.toUpper();
    // The dot belongs to the comparison: "scan.jpeg" becomes "SCAN.JPEG" and matches the third
    // entry, while "MYJPG" matches none.
    for (const char *extension : {".BMP", ".JPG", ".JPEG"})
        if (name.endsWith(QLatin1String(extension)))
            return true;
    return false;
}
