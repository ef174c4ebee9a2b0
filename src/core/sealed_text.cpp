/*
 * Replaces the outside pictures and backgrounds of rich text, where only "data:" addresses count
 * as inside. sealed_label_text has the text parsed in a SealedDocument, whose loadResource answers
 * outside requests with blanks and remembers them in asked_outside_. When that flag or a format
 * reveals an outside address, seal_formats edits a parsed copy, and the HTML written from it is
 * checked again before it is returned.
 */
#include "core/sealed_text.h"

#include <QBuffer>
#include <QImage>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextFrame>
#include <QUrl>
#include <QVector>
#include <utility>

namespace toklo {

namespace {

bool is_data_address(const QString& name) {
    // A relative name such as "logo.png" has an empty scheme and so counts as outside, like a file
    // or web address.
    return QUrl(name).scheme().compare(QLatin1String("data"), Qt::CaseInsensitive) == 0;
}

QByteArray blank_picture() {
    static const QByteArray png = [] {
        QImage image(1, 1, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return bytes;
    }();
    return png;
}

QString blank_picture_address() {
    return QStringLiteral("data:image/png;base64,") + QString::fromLatin1(blank_picture().toBase64());
}

bool has_outside_background(const QTextFormat& format) {
    return format.hasProperty(QTextFormat::BackgroundImageUrl) &&
           !is_data_address(format.stringProperty(QTextFormat::BackgroundImageUrl));
}

bool names_outside(const QTextFormat& format) {
    return has_outside_background(format) ||
           (format.isImageFormat() && !is_data_address(format.toImageFormat().name()));
}

// Whether the rich text `html` asks for or names anything outside itself.
bool reaches_outside(const QString& html) {
    SealedDocument document;
    document.setHtml(html);
    // Both checks are needed: the flag catches what parsing itself requests, such as a linked
    // style sheet, while a picture's name may sit in a format without having been requested yet.
    if (document.asked_outside())
        return true;
    const QVector<QTextFormat> formats = document.allFormats();
    for (const QTextFormat& format : formats)
        if (names_outside(format))
            return true;
    return false;
}

// Makes every outside picture of `document` blank and drops every outside background.
void seal_formats(QTextDocument& document) {
    // Changes are gathered first and applied after the walk, because setting a character format
    // can split or merge the fragments that the iterator is on.
    QVector<std::pair<QTextFragment, QTextCharFormat>> fragments;
    QVector<std::pair<QTextBlock, QTextBlockFormat>> blocks;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        QTextBlockFormat block_format = block.blockFormat();
        if (has_outside_background(block_format)) {
            block_format.clearProperty(QTextFormat::BackgroundImageUrl);
            blocks.append({block, block_format});
        }
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            QTextCharFormat format = fragment.charFormat();
            if (!names_outside(format))
                continue;
            format.clearProperty(QTextFormat::BackgroundImageUrl);
            if (format.isImageFormat() && !is_data_address(format.toImageFormat().name())) {
                // Copied after the background was cleared, so the picture keeps its other
                // properties, such as its size, and only its name changes.
                QTextImageFormat image = format.toImageFormat();
                image.setName(blank_picture_address());
                format = image;
            }
            fragments.append({fragment, format});
        }
    }
    for (const auto& [block, format] : std::as_const(blocks))
        QTextCursor(block).setBlockFormat(format);
    for (const auto& [fragment, format] : std::as_const(fragments)) {
        QTextCursor cursor(&document);
        cursor.setPosition(fragment.position());
        // A format change leaves the text length alone, so positions still hold: a fragment at 5
        // of length 3 is selected from 5 to 8.
        cursor.setPosition(fragment.position() + fragment.length(), QTextCursor::KeepAnchor);
        cursor.setCharFormat(format);
    }

    // Frames nest, so a work list that starts at the root reaches the inner ones without
    // recursion.
    QVector<QTextFrame*> frames{document.rootFrame()};
    while (!frames.isEmpty()) {
        QTextFrame* frame = frames.takeLast();
        QTextFrameFormat format = frame->frameFormat();
        if (has_outside_background(format)) {
            format.clearProperty(QTextFormat::BackgroundImageUrl);
            frame->setFrameFormat(format);
        }
        const QList<QTextFrame*> children = frame->childFrames();
        for (QTextFrame* child : children)
            frames.append(child);
    }
}

}  // namespace

QVariant SealedDocument::loadResource(int type, const QUrl& name) {
    QVariant resource;
    if (name.scheme().compare(QLatin1String("data"), Qt::CaseInsensitive) == 0)
        resource = QTextDocument::loadResource(type, name);
    else
        asked_outside_ = true;
    // A "data:" resource that the base class cannot supply falls through to the blanks below too,
    // but without setting the flag.
    if (!resource.isNull())
        return resource;
    // A picture must not come back empty: Qt would then read the name as a file itself.
    if (type == QTextDocument::ImageResource)
        return blank_picture();
    if (type == QTextDocument::StyleSheetResource)
        return QString();
    return QVariant();
}

QString sealed_label_text(const QString& text) {
    if (!Qt::mightBeRichText(text) || !reaches_outside(text))
        return text;
    SealedDocument document;
    document.setHtml(text);
    seal_formats(document);
    const QString sealed = document.toHtml();
    // The new HTML is parsed afresh, so an outside address that seal_formats did not reach still
    // shows up here; the text then gives up its markup altogether.
    if (!reaches_outside(sealed))
        return sealed;
    return Qt::convertFromPlainText(document.toPlainText(), Qt::WhiteSpaceNormal);
}

}  // namespace toklo
