#pragma once
// A main window whose catalogue members a test sets, on the fake platform, with a maker root and
// a cache directory of its own.

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <memory>

#include "catalogue/tool_info_short.h"
#include "catalogue/tool_table.h"
#include "core/state.h"
#include "fake_platform.h"
#include "window/toklor.h"

// Readable QString values in test failures.
inline std::ostream& operator<<(std::ostream& out, const QString& text) { return out << '"' << text.toStdString() << '"'; }

namespace toklo::testing {

// PNG bytes of a plain picture.
inline QByteArray png(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

class CatalogueFixture : public ::testing::Test {
protected:
    FakePlatform fake;
    QTemporaryDir dir;
    std::unique_ptr<Toklor> window;

    void SetUp() override {
        state().PREVIEW_IMAGE_DATA.clear();
        fake.helper.root_dir = dir.filePath("maker");
        fake.helper.cache_dir = dir.filePath("cache");
        fake.helper.tools_dir = dir.filePath("tools");
        for (const QString& path : {fake.helper.root_dir, fake.helper.cache_dir, fake.helper.tools_dir})
            QDir().mkpath(path);
    }
    void TearDown() override { state().PREVIEW_IMAGE_DATA.clear(); }

    // A main window as it stands before its catalogue table is built.
    Toklor& owner(const Catalogue& catalogue, bool online = true, bool cache = false) {
        window = std::make_unique<Toklor>();
        window->values.online = online;
        window->values.settings[QStringLiteral("cache")] = cache ? QStringLiteral("True") : QStringLiteral("False");
        window->set_db_tool_data(catalogue);
        return *window;
    }
    QStringList& list() { return *window->get_db_tool_data(); }

    // The names of the table's rows, top to bottom ("<empty>" for a row without cells).
    static QStringList names(const ToolTable& table) {
        QStringList out;
        for (int row = 0; row < table.rowCount(); ++row) {
            auto* cell = qobject_cast<ToolInfoShort*>(table.cellWidget(row, 1));
            out << (cell ? cell->get_name() : QStringLiteral("<empty>"));
        }
        return out;
    }

    void put_marker() {
        QFile marker(QDir(fake.helper.root_dir).filePath(SHOW_NON_PUBLIC_MARKER));
        ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
    }
};

}  // namespace toklo::testing
