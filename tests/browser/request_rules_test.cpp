/*
 * Checks plat::DecideRequest, which takes a request kind, an address and the page and picture
 * folders, and answers Allow or Refuse. The fixture builds a real tree under the temp folder for
 * each process. It holds the page's files, a picture folder with regular files, a named pipe, a
 * folder named like a picture and links pointing in and out, a sibling folder whose name starts
 * the same way, and secret files at the root. resolved() turns an address as written into the
 * fully encoded URL the browser would make from the page. Each table row is decided in that form
 * and, when it has a scheme, also as written.
 */
#include "platform/browser/request_rules.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QString>
#include <QUrl>
#include <filesystem>
#include <fstream>
#include <string>

#include "util/file_basics.h"
#include "util/text_codec.h"

namespace {

using plat::RequestDecision;
using plat::RequestKind;

// Short aliases so the long rows stay readable.
constexpr RequestDecision Allow = RequestDecision::Allow;
constexpr RequestDecision Refuse = RequestDecision::Refuse;

// Names a kind for the failure message of a table row.
const char* kindName(RequestKind kind) {
    switch (kind) {
        case RequestKind::Page:
            return "page";
        case RequestKind::Frame:
            return "frame";
        case RequestKind::Object:
            return "object";
        case RequestKind::Script:
            return "script";
        case RequestKind::Style:
            return "style";
        case RequestKind::Image:
            return "image";
        case RequestKind::Font:
            return "font";
        case RequestKind::Media:
            return "media";
        case RequestKind::Fetch:
            return "fetch";
        case RequestKind::Other:
            return "other";
    }
    // Reached only for a value no case names, because the switch has no default.
    return "?";
}

// A program folder with the page's folder, a data folder with "配图/" (pictures, a named pipe, a
// folder, links in and out) and files beside them that no page may load.
class RequestRules : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps parallel test processes apart, and remove_all first clears a tree
        // left behind by an earlier run with the same id.
        root = std::filesystem::temp_directory_path() / ("quorella_rules_" + std::to_string(::getpid()));
        std::filesystem::remove_all(root);
        const auto pictures = root / "data" / std::filesystem::u8path("配图");
        std::filesystem::create_directories(root / "program" / "kindeditor" / "themes");
        std::filesystem::create_directories(pictures / "sub");
        // A folder whose name ends in ".png" must still be refused, so a check on the name alone
        // is not enough.
        std::filesystem::create_directories(pictures / "folder.png");
        // "配图-x" starts with the picture folder's name. Its file must be refused, which a plain
        // text-prefix test on the path would let through.
        std::filesystem::create_directories(root / "data" / std::filesystem::u8path("配图-x"));
        // Each file holds a single "x", because only its existence and kind matter. The three
        // secret files sit at the root, outside both allowed folders.
        for (const char* file :
             {"program/kindeditor/Korvane.html", "program/kindeditor/page.js", "program/kindeditor/style.css",
              "program/kindeditor/themes/icons.png", "data/配图/a.png", "data/配图/sub/b.png",
              "data/配图-x/c.png", "secret.png", "secret.html", "secret.svg"})
            std::ofstream(root / std::filesystem::u8path(file)) << "x";
        // A named pipe with a picture name, expected to be refused because it is not a regular
        // file. The ASSERT stops the test if it can't be made.
        ASSERT_EQ(::mkfifo((pictures / "pipe.png").c_str(), 0600), 0);
        // out.png points outside the picture folder and must be refused. in.png points inside and
        // is allowed. up points at the root, so "up/secret.png" reaches the secret file through
        // the picture folder.
        std::filesystem::create_symlink(root / "secret.png", pictures / "out.png");
        std::filesystem::create_symlink(pictures / "a.png", pictures / "in.png");
        std::filesystem::create_symlink(root, pictures / "up");
        folders.pageFolder = FromFsPath(root / "program" / "kindeditor");
        folders.pictureFolder = FromFsPath(pictures);
    }
    void TearDown() override { std::filesystem::remove_all(root); }

    // The address as written in an article, resolved against the page as the browser resolves it.
    [[nodiscard]] WideText resolved(const std::string& written) const {
        // The base is Korvane.html, so "../../data/配图/sub/b.png" climbs from program/kindeditor to
        // program, then to the root, then goes down into the pictures.
        const QUrl page =
            QUrl::fromLocalFile(QString::fromStdString((root / "program/kindeditor/Korvane.html").string()));
        // FullyEncoded percent-encodes non-ASCII such as "配图", so the decision sees the same
        // encoded path the browser would pass.
        return FromUtf8(
            page.resolved(QUrl(QString::fromStdString(written))).toString(QUrl::FullyEncoded).toStdString());
    }
    // Absolute native path under the test root, with any ".." left as written.
    [[nodiscard]] std::string at(const std::string& relative) const {
        return (root / std::filesystem::u8path(relative)).string();
    }

    std::filesystem::path root;
    plat::RequestFolders folders;
};

TEST_F(RequestRules, DecidedByKindAndAddress) {
    struct Row {
        RequestKind kind;
        std::string written;  // as an article or the page would write it
        RequestDecision expected;
    };
    const std::string picture = at("data/配图/a.png");
    const std::string secretPage = at("secret.html");
    // Every kind except Image, checked below against every local form and the network.
    const RequestKind notPictures[] = {RequestKind::Page,   RequestKind::Frame, RequestKind::Object,
                                       RequestKind::Script, RequestKind::Style, RequestKind::Font,
                                       RequestKind::Media,  RequestKind::Fetch, RequestKind::Other};
    std::vector<Row> rows = {
        // Local pictures: only images, only regular files inside "配图/" once resolved.
        {RequestKind::Image, "file://" + picture, Allow},
        {RequestKind::Image, picture, Allow},
        {RequestKind::Image, "file://localhost" + picture, Allow},
        {RequestKind::Image, "file://LOCALHOST" + picture, Allow},
        {RequestKind::Image, "../../data/配图/sub/b.png", Allow},
        {RequestKind::Image, at("data/配图/in.png"), Allow},
        {RequestKind::Image, "file://elsewhere" + picture, Refuse},
        {RequestKind::Image, at("data/配图/pipe.png"), Refuse},
        {RequestKind::Image, at("data/配图/folder.png"), Refuse},
        {RequestKind::Image, at("data/配图/out.png"), Refuse},
        {RequestKind::Image, at("data/配图/up/secret.png"), Refuse},
        {RequestKind::Image, at("data/配图/missing.png"), Refuse},
        {RequestKind::Image, at("data/配图-x/c.png"), Refuse},
        {RequestKind::Image, at("data/配图/../../secret.png"), Refuse},
        {RequestKind::Image, "../../secret.png", Refuse},
        {RequestKind::Image, "../../../../../../../../../etc/hostname", Refuse},
        {RequestKind::Image, at("secret.svg"), Refuse},
        // The page's own files: what a page needs, never a frame, object, media or fetch.
        {RequestKind::Page, "Korvane.html", Allow},
        {RequestKind::Script, "page.js", Allow},
        {RequestKind::Style, "style.css", Allow},
        {RequestKind::Image, "themes/icons.png", Allow},
        {RequestKind::Frame, "Korvane.html", Refuse},
        {RequestKind::Object, "themes/icons.png", Refuse},
        {RequestKind::Fetch, "page.js", Refuse},
        {RequestKind::Media, "themes/icons.png", Refuse},
        {RequestKind::Script, "../kindeditor-copy/page.js", Refuse},
        // The network and data addresses: pictures only.
        {RequestKind::Image, "http://127.0.0.1:9/p.png", Allow},
        {RequestKind::Image, "https://127.0.0.1:9/p.png", Allow},
        {RequestKind::Image, "data:image/png;base64,iVBORw0KGgo=", Allow},
        {RequestKind::Frame, "data:text/html,<script>top.x=1</script>", Refuse},
        {RequestKind::Script, "data:text/javascript,top.x=1", Refuse},
        {RequestKind::Image, "ftp://127.0.0.1/p.png", Refuse},
        {RequestKind::Image, "blob:file:///x", Refuse},
        {RequestKind::Frame, "javascript:top.x=1", Refuse},
        {RequestKind::Frame, "about:blank", Allow},
        {RequestKind::Frame, "about:srcdoc", Refuse},
    };
    // Every kind but pictures, at every local form and at the network: refused.
    for (const RequestKind kind : notPictures) {
        for (const std::string& written :
             {"file://" + picture, picture, "file://localhost" + picture, "file://" + secretPage, secretPage,
              "file://localhost" + secretPage, std::string("../../secret.html"),
              at("data/配图/../../secret.html"), std::string("/etc/hostname"),
              std::string("http://127.0.0.1:9/x"), std::string("https://127.0.0.1:9/x")})
            rows.push_back({kind, written, Refuse});
    }
    for (const Row& row : rows) {
        // Absolute addresses as they stand too: the browser may hand them over unnormalised.
        const bool hasScheme = row.written.find(':') != std::string::npos;
        const WideText forms[] = {resolved(row.written),
                                  hasScheme ? FromUtf8(row.written) : resolved(row.written)};
        for (const WideText& address : forms)
            EXPECT_EQ(plat::DecideRequest(row.kind, address, folders), row.expected)
                << kindName(row.kind) << " " << ToUtf8(address);
    }
}

// No folders, nothing local.
TEST_F(RequestRules, WithoutFoldersNothingLocal) {
    // A default-built RequestFolders refuses every local file, yet a network image is still
    // allowed. The network rule does not depend on the folders.
    const plat::RequestFolders none;
    EXPECT_EQ(plat::DecideRequest(RequestKind::Image, FromUtf8("file://" + at("data/配图/a.png")), none),
              Refuse);
    EXPECT_EQ(plat::DecideRequest(RequestKind::Page,
                                  FromUtf8("file://" + at("program/kindeditor/Korvane.html")), none),
              Refuse);
    EXPECT_EQ(plat::DecideRequest(RequestKind::Image, u"http://127.0.0.1/p.png", none), Allow);
}

}  // namespace
