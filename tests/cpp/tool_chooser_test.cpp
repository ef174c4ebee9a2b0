// The tool chooser: its rows from the public tool list, the two choice modes, Install, Cancel and
// Escape, and the address a row's " more info" button opens.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <memory>

#include "browser_recorder.h"
#include "catalogue/download_tool_chooser.h"
#include "core/constants.h"
#include "core/errors.h"
#include "fake_platform.h"
#include "fake_transport.h"

namespace toklo {
namespace {

class ToolChooserTest : public ::testing::Test {
protected:
    testing::CleanWebEnvironment env;
    testing::FakePlatform fake;
    testing::FakeTransport net;

    void SetUp() override { qputenv("MORVEK_ROUTE", "https://h/action.php"); }

    std::unique_ptr<DownloadToolChooser> chooser(const QByteArray& public_tools) {
        const QByteArray body = "@public_tools:" + public_tools + "\n";
        net.answer = [body](const QString&, const QByteArray&) { return body; };
        return std::make_unique<DownloadToolChooser>();
    }
    static QStringList column(const DownloadToolChooser& d, int col) {
        QStringList out;
        for (int row = 0; row < d.table->rowCount(); ++row) {
            QWidget* cell = d.table->cellWidget(row, col);
            if (col == 0)
                out << static_cast<InstallCell*>(cell)->toolname;
            else if (auto* label = qobject_cast<QLabel*>(cell))
                out << label->text();
            else
                out << qobject_cast<QPushButton*>(cell)->text();
        }
        return out;
    }
    // The rows' check boxes, top to bottom: "x" ticked, "-" not.
    static QString ticks(const DownloadToolChooser& d) {
        QString out;
        for (int row = 0; row < d.table->rowCount(); ++row)
            out += d.install_cell(row)->check->isChecked() ? QLatin1Char('x') : QLatin1Char('-');
        return out;
    }
};

TEST_F(ToolChooserTest, OneTickedRowPerItemOfThePublicList) {
    struct Case {
        const char* list;
        QStringList names;
        QStringList descriptions;
    };
    const Case cases[] = {
        {"toolname=Keyvanetoolheader=Keying||toolname=Gradetoolheader=Grading", {"Keyvane", "Grade"},
         {"  Keying", "  Grading"}},
        {"", {}, {}},
        {"||||", {}, {}},
        {"toolname=Atoolheader=a||", {"A"}, {"  a"}},
        {"||toolname=Atoolheader=a||toolname=Atoolheader=a", {"A", "A"}, {"  a", "  a"}},
        {" Bare toolheader=x", {" Bare "}, {"  x"}},                               // no name marker, blanks kept
        {"toolname=Ctoolheader=one toolheader=two", {"C"}, {"  one "}},           // the first header only
        {"toolname=Dtoolheader=see toolname=E", {"D"}, {"  see toolname=E"}},    // header keeps the marker
        {"toolname=<b>F</b>toolheader=<i>f</i>", {"<b>F</b>"}, {"  <i>f</i>"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.list);
        auto d = chooser(c.list);
        EXPECT_EQ(column(*d, 0), c.names);
        EXPECT_EQ(column(*d, 1), c.names);
        EXPECT_EQ(column(*d, 3), c.descriptions);
        for (const QString& text : column(*d, 2))
            EXPECT_EQ(text, " more info");
        EXPECT_EQ(ticks(*d), QString(c.names.size(), QLatin1Char('x')));
        EXPECT_TRUE(d->tools_to_install.isEmpty());
    }
    EXPECT_EQ(form_body({{"a", "load_all_public_tools_and_headers"}}), net.calls.last().body);
}

TEST_F(ToolChooserTest, ANewDialogIsModalWithAllToolsChosenAndItsOwnStyleSheet) {
    auto d = chooser("toolname=Atoolheader=a");
    EXPECT_TRUE(d->isModal() && d->parent() == nullptr);
    EXPECT_EQ(d->windowTitle(), "Choose tools to install");
    EXPECT_EQ(d->minimumSize(), QSize(1200, 750));
    EXPECT_EQ(d->objectName(), "DownloadToolChooser");
    EXPECT_TRUE(d->radio_install_all->isChecked() && !d->radio_install_custom->isChecked());
    EXPECT_FALSE(d->table->isEnabled());
    EXPECT_EQ(d->table->columnCount(), 4);
    QStringList headers;
    for (int col = 0; col < 4; ++col)
        headers << d->table->horizontalHeaderItem(col)->text();
    EXPECT_EQ(headers, (QStringList{"install", "tool", "more info", "description"}));
    EXPECT_TRUE(d->table->horizontalHeader()->stretchLastSection() && d->table->verticalHeader()->isHidden());
    EXPECT_EQ(d->table->columnWidth(1), 150);
    EXPECT_EQ(d->styleSheet().size(), 1034);
    EXPECT_EQ(d->styleSheet(), TOOL_CHOOSER_STYLE_SHEET);
}

TEST_F(ToolChooserTest, AFailedRequestOrAnItemWithoutHeaderBuildsNoDialog) {
    const std::pair<QByteArray, ErrorKind> cases[] = {
        {"toolname=Atoolheader=a||toolname=B", ErrorKind::Index},
        {"   ", ErrorKind::Index},
    };
    for (const auto& [list, kind] : cases) {
        try {
            chooser(list);
            ADD_FAILURE() << list.toStdString();
        } catch (const Error& e) {
            EXPECT_EQ(e.kind(), kind);
        }
    }
    net.answer = [](const QString&, const QByteArray&) { return QByteArray("@other:1\n"); };
    EXPECT_THROW(DownloadToolChooser(), Error);
    net.answer = [](const QString&, const QByteArray&) -> QByteArray { fail(ErrorKind::Connection, "refused"); };
    EXPECT_THROW(DownloadToolChooser(), Error);
}

TEST_F(ToolChooserTest, InstallUnderAllToolsChoosesEveryRowInOrder) {
    auto d = chooser("toolname=Atoolheader=a||toolname=Btoolheader=b||toolname=Atoolheader=a");
    d->show();
    d->button_install->click();
    EXPECT_EQ(d->result(), QDialog::Accepted);
    EXPECT_EQ(d->tools_to_install, (QStringList{"A", "B", "A"}));
}

TEST_F(ToolChooserTest, CustomStartsUntickedAndInstallNeedsOneTick) {
    auto d = chooser("toolname=Atoolheader=a||toolname=Btoolheader=b||toolname=Ctoolheader=c||toolname=Dtoolheader=d");
    d->show();
    d->radio_install_custom->click();
    EXPECT_TRUE(d->radio_install_custom->isChecked() && !d->radio_install_all->isChecked());
    EXPECT_TRUE(d->table->isEnabled());
    EXPECT_EQ(ticks(*d), "----");

    d->button_install->click();
    EXPECT_EQ(fake.helper.messages, QStringList{"Please select at least one tool to install."});
    EXPECT_TRUE(d->isVisible() && d->tools_to_install.isEmpty());

    d->install_cell(3)->check->click();
    d->install_cell(1)->check->click();
    d->radio_install_custom->click();  // a second click unticks again
    EXPECT_EQ(ticks(*d), "----");
    d->install_cell(3)->check->click();
    d->install_cell(1)->check->click();
    d->button_install->click();
    EXPECT_EQ(d->result(), QDialog::Accepted);
    EXPECT_FALSE(d->isVisible());
    EXPECT_EQ(d->tools_to_install, (QStringList{"B", "D"}));
}

TEST_F(ToolChooserTest, BackToAllToolsTicksEveryRowAndSettingFromTheProgramDoesNothing) {
    auto d = chooser("toolname=Atoolheader=a||toolname=Btoolheader=b");
    d->radio_install_custom->click();
    d->install_cell(0)->check->click();
    d->radio_install_all->click();
    EXPECT_EQ(ticks(*d), "xx");
    EXPECT_FALSE(d->table->isEnabled());
    d->radio_install_custom->setChecked(true);  // not a click: no mode change
    EXPECT_EQ(ticks(*d), "xx");
    EXPECT_FALSE(d->table->isEnabled());
}

TEST_F(ToolChooserTest, CancelAndEscapeChooseNothing) {
    for (const bool escape : {false, true}) {
        auto d = chooser("toolname=Atoolheader=a");
        d->show();
        if (escape) {
            QKeyEvent key(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QApplication::sendEvent(d.get(), &key);
        } else {
            d->button_cancel->click();
        }
        EXPECT_FALSE(d->isVisible());
        EXPECT_EQ(d->result(), QDialog::Rejected);
        EXPECT_TRUE(d->tools_to_install.isEmpty());
    }
}

TEST_F(ToolChooserTest, MoreInfoOpensTheToolsHttpsPageOnTheWebHostOnly) {
    const std::pair<QString, QString> cases[] = {
        {"Keyvane", "Keyvane"},
        {" Key vane", "%20Key%20vane"},
        {"a/../../b?c#d", "a%2F..%2F..%2Fb%3Fc%23d"},
        {"@evil.example", "%40evil.example"},
        {"//evil.example", "%2F%2Fevil.example"},
        {QString::fromUtf8("K\xc3\xa9y"), "K%C3%A9y"},
    };
    testing::BrowserRecorder browser;
    QStringList expected;
    QByteArray list;
    for (const auto& [name, segment] : cases) {
        expected << "https://" + web_host() + "/" + segment;
        list += "toolname=" + name.toUtf8() + "toolheader=h||";
    }
    auto d = chooser(list);
    d->radio_install_custom->click();
    for (int row = 0; row < d->table->rowCount(); ++row)
        qobject_cast<QPushButton*>(d->table->cellWidget(row, 2))->click();
    EXPECT_EQ(browser.opened, expected);
}

}  // namespace
}  // namespace toklo
