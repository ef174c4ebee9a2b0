/*
 * Adds a folder to the exclusion list of a settings document, or removes it when `load` is set.
 * The bytes are parsed into a tree, edited there and written out again in full; no file is
 * touched, so storing the result is left to the caller. A malformed document or a missing list
 * fails before anything is edited.
 */
#include "installed/exclusion_list.h"

#include <pugixml.hpp>

#include <string>
#include <vector>

#include "core/errors.h"

namespace toklo {

namespace {

// The XML library may deliver its output in several pieces, so each one is appended.
struct ByteWriter : pugi::xml_writer {
    QByteArray bytes;
    void write(const void* data, size_t size) override {
        bytes.append(static_cast<const char*>(data), static_cast<int>(size));
    }
};

// An element's own text: its character data before its first child element.
std::string element_text(const pugi::xml_node& element) {
    std::string text;
    // Text can be split over several nodes, so the pieces are joined: "a", a CDATA "b", a child
    // element, "c" gives "ab".
    for (pugi::xml_node child = element.first_child(); child; child = child.next_sibling()) {
        if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata)
            text += child.value();
        else if (child.type() == pugi::node_element)
            break;
    }
    return text;
}

bool is_blank(const char* text) {
    for (; *text; ++text)
        if (*text != ' ' && *text != '\t' && *text != '\n' && *text != '\r')
            return false;
    return true;
}

}  // namespace

ExclusionEdit edit_exclusion_list(const QByteArray& settings_document, const QString& folder, bool load) {
    pugi::xml_document document;
    // White space between elements is kept, so that the document keeps its layout.
    const pugi::xml_parse_result parsed =
        document.load_buffer(settings_document.constData(), static_cast<size_t>(settings_document.size()),
                             pugi::parse_default | pugi::parse_ws_pcdata, pugi::encoding_auto);
    if (!parsed)
        fail(ErrorKind::Value, QStringLiteral("the settings file is not well-formed XML (%1 at byte %2)")
                                   .arg(QString::fromUtf8(parsed.description()))
                                   .arg(static_cast<qlonglong>(parsed.offset)));
    pugi::xml_node root = document.document_element();
    pugi::xml_node exclude = root ? root.child("exclude") : pugi::xml_node();
    if (!exclude)
        fail(ErrorKind::Value, QStringLiteral("the settings file holds no exclusion list"));

    // UTF-8, as the parsed text is, so names match byte for byte; case and blanks count.
    const std::string name = folder.toStdString();
    ExclusionEdit edit;
    if (load) {
        // Matches are collected first, since removing a node during the loop would break its
        // iteration. Duplicates all go.
        std::vector<pugi::xml_node> listed;
        for (pugi::xml_node entry : exclude.children("tool"))
            if (element_text(entry) == name)
                listed.push_back(entry);
        for (const pugi::xml_node& entry : listed) {
            // The line break and indentation that followed the entry go with it.
            const pugi::xml_node after = entry.next_sibling();
            // After the last child `after` is a null node, whose type fails this test.
            if (after.type() == pugi::node_pcdata && is_blank(after.value()))
                exclude.remove_child(after);
            exclude.remove_child(entry);
        }
    } else {
        pugi::xml_node entry = exclude.append_child("tool");
        // Stored unescaped; the writer escapes it, so "a&b" is written with an entity for the
        // ampersand.
        entry.append_child(pugi::node_pcdata).set_value(name.c_str());
        ByteWriter added;
        entry.print(added, "", pugi::format_raw, pugi::encoding_utf8);
        edit.added = added.bytes;
    }
    ByteWriter out;
    // Raw format adds no indentation: the layout comes from the white space kept in parsing.
    document.save(out, "", pugi::format_raw, pugi::encoding_utf8);
    edit.document = out.bytes;
    return edit;
}

}  // namespace toklo
