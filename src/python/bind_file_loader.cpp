/*
 * Exposes the download thread to Python. A script constructs it with its owner, hands over the job
 * through set_download_data and then has run do the work. Attributes that describe the job are
 * read through a check that it has been set, while the progress values, url and file_tmp are plain
 * fields.
 */
#include "install/file_loader.h"
#include "python/binders.h"
#include "python/exceptions.h"
#include "python/pyclass.h"

namespace toklo::py {

namespace {
// Hands out a job attribute only once has_download_data is set, and otherwise reports it by its
// Python name through raise_absent. The result refers to the loader's own member, so it is valid
// only while the loader lives.
template <typename T>
const T& present(const FileLoader& f, const T& value, const char* name) {
    if (!f.has_download_data)
        raise_absent(name);
    return value;
}
}  // namespace

void bind_file_loader(pyb::module_& m) {
    // run accepts and drops positional arguments and calls run_download directly. The defaults let
    // Python call set_download_data() bare, which passes four empty strings, an empty list, index
    // 1 and count 1.
    PyClass(m, "FileLoader", qt_core("QThread"), &FileLoader::staticMetaObject)
        .init([](QObject* tid) { return build<FileLoader>(tid); }, pyb::arg("tid"))
        .def("set_download_data",
             [](FileLoader& f, const QString& mode, const QString& url, const QString& file_tmp,
                const QString& tool_name, pyb::object additional_data, int download_index,
                int count_tools_to_install) {
                 // None leaves the list empty. Any other value is converted before the loader is
                 // touched, so one that cannot be converted raises and the previous job data stays
                 // in place.
                 QVariantList data;
                 if (!additional_data.is_none())
                     data = additional_data.cast<QVariantList>();
                 f.set_download_data(mode, url, file_tmp, tool_name, data, download_index, count_tools_to_install);
             },
             pyb::arg("mode") = "", pyb::arg("url") = "", pyb::arg("file_tmp") = "", pyb::arg("tool_name") = "",
             pyb::arg("additional_data") = pyb::none(), pyb::arg("download_index") = 1,
             pyb::arg("count_tools_to_install") = 1)
        .def("run", [](FileLoader& f, pyb::args) { f.run_download(); })
        .field("tid", &FileLoader::owner)
        .field("size_written", &FileLoader::size_written)
        .field("blocksize", &FileLoader::blocksize)
        .field("percent_complete", &FileLoader::percent_complete)
        .field("url", &FileLoader::url)
        .field("file_tmp", &FileLoader::file_tmp)
        .member("mode", [](FileLoader& f) { return present(f, f.mode, "mode"); })
        .member("tool_name", [](FileLoader& f) { return present(f, f.tool_name, "tool_name"); })
        .member("additional_data", [](FileLoader& f) { return present(f, f.additional_data, "additional_data"); })
        .member("download_index", [](FileLoader& f) { return present(f, f.download_index, "download_index"); })
        .member("count_tools_to_install",
                [](FileLoader& f) { return present(f, f.count_tools_to_install, "count_tools_to_install"); })
        .done();
}

}  // namespace toklo::py
