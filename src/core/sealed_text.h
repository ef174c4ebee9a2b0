#pragma once
// Rich text from the web, shown without loading anything from outside the text: no picture, style
// sheet or background from the disk or the network. Qt would read a picture or a style sheet that
// the text names by a path from the disk (a FIFO would block it for good).

#include <QString>
#include <QTextDocument>

namespace toklo {

// A document that pulls in nothing from outside. A picture named by an address other than a
// data: address is blank, a style sheet empty; pictures written into the text itself (data:
// addresses) are shown. A text edit shows it with setDocument(new SealedDocument(edit)).
class SealedDocument : public QTextDocument {
public:
    using QTextDocument::QTextDocument;

    // Whether the document has asked for anything outside itself so far (style sheets and
    // background pictures while a text was read, pictures while it was laid out or drawn).
    bool asked_outside() const { return asked_outside_; }

protected:
    QVariant loadResource(int type, const QUrl& name) override;

private:
    bool asked_outside_ = false;
};

// A text for a label (which has no document of its own to seal): `text` itself when it is plain
// or names nothing outside itself; otherwise the same rich text with every outside picture blank
// and every outside background and style sheet left out, or, where that cannot be had, the text
// alone, escaped.
QString sealed_label_text(const QString& text);

}  // namespace toklo
