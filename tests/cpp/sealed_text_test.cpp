// Rich text from the web is shown without loading what it names: a picture, a background or a
// style sheet on the disk (each would make the text far larger if it were read).

#include <gtest/gtest.h>

#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QTextEdit>

#include "catalogue_fixture.h"
#include "core/sealed_text.h"

namespace toklo {
namespace {

class SealedText : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString picture = dir.filePath("big.png");
    QString sheet = dir.filePath("big.css");

    void SetUp() override {
        QFile png(picture);
        ASSERT_TRUE(png.open(QIODevice::WriteOnly));
        png.write(testing::png(600, 600));
        QFile css(sheet);
        ASSERT_TRUE(css.open(QIODevice::WriteOnly));
        css.write("p, td { font-size: 400px; }");
    }
    // Texts that name the files, in the ways Qt would read them.
    QStringList hostile() const {
        return {QStringLiteral("<b>A</b><img src='%1'>").arg(picture),
                QStringLiteral("<link rel='stylesheet' href='%1'><p>A</p>").arg(sheet),
                QStringLiteral("<style>@import url(%1);</style><p>A</p>").arg(sheet),
                QStringLiteral("<table background='%1'><tr><td>A</td></tr></table>").arg(picture),
                QStringLiteral("<p style='background-image: url(%1)'>A</p>").arg(picture)};
    }
};

TEST_F(SealedText, ALabelShowsTheTextWithoutWhatItNames) {
    for (const QString& text : hostile()) {
        const QString sealed = sealed_label_text(text);
        EXPECT_TRUE(Qt::mightBeRichText(sealed)) << text;
        QLabel label(sealed);
        EXPECT_LT(label.sizeHint().height(), 200) << text;
        EXPECT_TRUE(label.text().contains(QLatin1Char('A'))) << text;
    }
    // Text that names nothing outside itself is left as it is.
    for (const QString& text : {QStringLiteral("Keyvane"), QStringLiteral("<font color=#2e88a6><b>Keyvane</b></font>"),
                                QStringLiteral("a <a href='https://x'>link</a><img src='data:image/png;base64,AA=='>")})
        EXPECT_EQ(sealed_label_text(text), text);
}

TEST_F(SealedText, ATextEditWithASealedDocumentLoadsNothing) {
    for (const QString& text : hostile()) {
        QTextEdit edit;
        auto* document = new SealedDocument(&edit);
        edit.setDocument(document);
        edit.setText(text);
        edit.resize(800, 300);
        edit.show();
        document->setTextWidth(780);
        EXPECT_LT(document->size().height(), 200) << text;
    }
}

}  // namespace
}  // namespace toklo
