// Parse time per record of a catalogue answer and of a version list answer.
//   toklo_parse_bench <catalogue answer file> <version answer file> [rounds]
// The catalogue is cut into tool records and every field the manager reads is taken from each
// record; the version answer is decoded, parsed into the answer map and its version list read into
// entries. Prints the best round of each, per record.

#include <QElapsedTimer>
#include <QFile>
#include <cstdio>
#include <limits>

#include "core/answer_map.h"
#include "core/tool_records.h"

namespace {

QByteArray read_file(const char* path) {
    QFile file(QString::fromLocal8Bit(path));
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", path);
        std::exit(2);
    }
    return file.readAll();
}

template <typename F>
double best_of(int rounds, F&& run) {
    double best = std::numeric_limits<double>::max();
    for (int i = 0; i < rounds; ++i) {
        QElapsedTimer timer;
        timer.start();
        run();
        best = std::min(best, static_cast<double>(timer.nsecsElapsed()));
    }
    return best;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s <catalogue answer> <version answer> [rounds]\n", argv[0]);
        return 2;
    }
    const QByteArray catalogue = read_file(argv[1]);
    const QByteArray versions = read_file(argv[2]);
    const int rounds = argc > 3 ? std::max(1, std::atoi(argv[3])) : 20;
    const QStringList keys{"tool_name",      "tool_public",     "tool_bulletpoints", "tool_description",
                           "tool_versions",  "tool_morvek_url", "tool_buy_url",      "tool_vimeo_link_nr"};

    qsizetype records = 0, fields = 0;
    const double catalogue_ns = best_of(rounds, [&] {
        const QStringList list = toklo::split_catalogue(toklo::decode_answer(catalogue, "catalogue"));
        records = list.size();
        fields = 0;
        for (const QString& record : list)
            for (const QString& key : keys)
                fields += toklo::extract_tool_data(record, key).isEmpty() ? 0 : 1;
    });

    qsizetype entries = 0;
    const double versions_ns = best_of(rounds, [&] {
        const toklo::AnswerMap answer = toklo::get_keys(toklo::decode_answer(versions, "versions"));
        const QList<toklo::VersionEntry> list = toklo::read_version_list(answer.value("versions_all_tools"));
        entries = list.size();
    });

    std::printf("catalogue: %lld records (%lld bytes, %lld fields read): %.2f ms, %.2f us per record\n",
                static_cast<long long>(records), static_cast<long long>(catalogue.size()),
                static_cast<long long>(fields), catalogue_ns / 1e6, records ? catalogue_ns / 1e3 / records : 0.0);
    std::printf("version list: %lld entries (%lld bytes): %.2f ms, %.3f us per entry\n",
                static_cast<long long>(entries), static_cast<long long>(versions.size()), versions_ns / 1e6,
                entries ? versions_ns / 1e3 / entries : 0.0);
    return 0;
}
