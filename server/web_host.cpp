/*
 * Answers HTTP request targets for the relay's web pages. A target is first decoded and normalised
 * by DecodeRequestPath; then handle tries the relay address file, stored pictures, the configured
 * folder and finally the built-in pages, answering 404 when none has the path. Files from the
 * folder are returned by path for the caller to send, while every other answer carries its body
 * directly.
 */
#include "server/web_host.h"

#include <algorithm>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

const char* const PageStyle =
    "<style>body{font-family:sans-serif;max-width:46em;margin:2em auto;padding:0 1em;line-height:1.6}"
    "h1{font-size:1.5em}</style>";

// The title is inserted into the HTML unescaped.
std::string Page(const std::string& title, const std::string& body) {
    return "<!DOCTYPE html>\n<html lang=\"zh-CN\"><head><meta charset=\"utf-8\"><title>" + title +
           "</title>" + PageStyle + "</head><body>\n" + body + "\n</body></html>\n";
}

// Keys are request paths without the leading slash; a directory request arrives here already
// ending in "index.html", so "NewsInfo/" finds "NewsInfo/index.html". These pages are served only
// when the folder does not have the same file.
const std::map<std::string, std::string>& BuiltInFiles() {
    static const std::map<std::string, std::string> files = {
        {"index.html", Page("Quorella",
                            "<h1>Quorella 写作工作台</h1>\n"
                            "<p>这是本机中继服务自带的主页。工作台通过本服务调用模型和配图引擎；"
                            "默认配置使用离线后端，不需要网络。</p>\n"
                            "<p><a href=\"help.html\">使用帮助</a> · <a href=\"download.html\">下载</a> · "
                            "<a href=\"NewsInfo/\">最新推荐</a></p>")},
        {"help.html",
         Page("Quorella 帮助",
              "<h1>使用帮助</h1>\n"
              "<h2 id=\"relay\">中继服务</h2>\n<p>工作台连接本机的中继服务（端口 1992）。"
              "中继服务的配置文件决定每个模型和配图引擎使用哪个后端；默认全部为离线后端。</p>\n"
              "<h2 id=\"webengine\">网页编辑器组件</h2>\n<p>文章编辑器需要 Qt WebEngine。"
              "如果编辑器无法显示，请用系统的软件包管理器安装 Qt WebEngine 后重新启动工作台。</p>\n"
              "<h2 id=\"contact\">联系我们</h2>\n<p>遇到问题时请把中继日志和操作步骤发给维护者。</p>")},
        {"download.html", Page("Quorella 下载",
                               "<h1>下载</h1>\n<p>新版本的升级包由维护者发布在这里。"
                               "解压后覆盖程序目录中的文件即可。</p>")},
        {"go.html", Page("Quorella 跳转",
                         "<p id=\"where\">正在跳转……</p>\n"
                         "<p><a href=\"help.html#webengine\">网页编辑器组件</a> · <a "
                         "href=\"help.html#contact\">联系我们</a></p>\n"
                         "<script>var q=location.search.slice(1);"
                         "var t=q==='Edge'?'help.html#webengine':q==='qq'?'help.html#contact':'index.html';"
                         "location.replace(t);</script>")},
        {"Quorella/index.html", Page("Quorella 工作台",
                                     "<h1>Quorella 写作工作台</h1>\n"
                                     "<p>与大模型一起写自媒体文章：主题、创作要求、大纲、文章和配图。</p>\n"
                                     "<p><a href=\"../softhelp.htm?Quorella\">视频教程</a> · "
                                     "<a href=\"../help.html\">使用帮助</a></p>")},
        {"softhelp.htm",
         Page("视频教程",
              "<h1>视频教程</h1>\n"
              "<p>先在左侧填写AI定义和文章要求，再在创作主题中写下主标题，"
              "然后依次生成创作要求、大纲和文章，最后用编辑区下方的工具润色、翻译和配图。</p>")},
        {"NewsInfo/index.html",
         Page("最新推荐", "<h1>最新推荐</h1>\n<p>本机中继服务正在运行，所有请求由离线后端回答。</p>")},
        {"NewsInfo/icon.svg",
         "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"32\" height=\"32\" viewBox=\"0 0 32 32\">"
         "<circle cx=\"16\" cy=\"16\" r=\"14\" fill=\"#2b7de9\"/>"
         "<path d=\"M9 17l5 5 9-11\" fill=\"none\" stroke=\"#fff\" stroke-width=\"3\"/></svg>\n"},
        {"NewsInfo/icon.txt", "*本机中继服务运行中（离线后端）"},
    };
    return files;
}

// The extension match is case-sensitive, so "a.PNG" or a name without an extension is served as
// application/octet-stream.
std::string ContentTypeFor(const std::string& path) {
    const std::string extension = fs::path(path).extension().string();
    static const std::map<std::string, std::string> types = {
        {".html", "text/html; charset=utf-8"},
        {".htm", "text/html; charset=utf-8"},
        {".txt", "text/plain; charset=utf-8"},
        {".svg", "image/svg+xml"},
        {".png", "image/png"},
        {".jpg", "image/jpeg"},
        {".jpeg", "image/jpeg"},
        {".gif", "image/gif"},
        {".webp", "image/webp"},
        {".bmp", "image/bmp"},
        {".ico", "image/x-icon"},
        {".css", "text/css; charset=utf-8"},
        {".js", "text/javascript; charset=utf-8"},
        {".json", "application/json"},
        {".rar", "application/vnd.rar"},
        {".zip", "application/zip"},
    };
    const auto it = types.find(extension);
    return it == types.end() ? "application/octet-stream" : it->second;
}

// -1 marks a character that is not a hexadecimal digit.
int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The last field, the file path to send, stays empty, so the body is the answer.
WebHost::Response NotFound() {
    return {404, "text/plain; charset=utf-8", "404 Not Found\n", {}};
}

// Finds a file of the served folder; the resolved path must stay inside the folder even through
// symbolic links.
bool FindFolderFile(const std::string& folder, const std::string& relative, std::string& path) {
    std::error_code ec;
    // Canonical paths require existing files and resolve symbolic links and "..", so a missing
    // folder or file fails here rather than later.
    const fs::path root = fs::canonical(folder, ec);
    if (ec) return false;
    fs::path file = fs::canonical(root / fs::path(relative), ec);
    if (ec) return false;
    // A directory is answered by its index.html, canonicalised again in case that is itself a
    // link.
    if (fs::is_directory(file, ec)) file = fs::canonical(file / "index.html", ec);
    if (ec || !fs::is_regular_file(file, ec)) return false;
    // The comparison is by path components, not characters, so a file under "/srv/web2" is
    // rejected for the root "/srv/web", while anything under "/srv/web/..." passes.
    const auto mismatch = std::mismatch(root.begin(), root.end(), file.begin(), file.end());
    if (mismatch.first != root.end()) return false;
    path = file.string();
    return true;
}

}  // namespace

// Splits the target at its first "?" and decodes the path. It rejects bad escapes, encoded
// slashes, NUL, backslashes and "." or ".." segments, and it collapses repeated slashes.
bool DecodeRequestPath(const std::string& target, std::string& path, std::string& query) {
    const size_t mark = target.find('?');
    const std::string raw = target.substr(0, mark);
    query = mark == std::string::npos ? std::string() : target.substr(mark + 1);
    if (raw.empty() || raw[0] != '/') return false;
    std::string decoded;
    for (size_t i = 0; i < raw.size(); ++i) {
        char c = raw[i];
        if (c == '%') {
            // A "%" needs two more characters; for "/%4" at i=1 with size 3, 3 >= 3 rejects it.
            if (i + 2 >= raw.size()) return false;
            const int high = HexValue(raw[i + 1]);
            const int low = HexValue(raw[i + 2]);
            if (high < 0 || low < 0) return false;
            c = static_cast<char>(high * 16 + low);
            // An encoded "/" would join two segments after decoding, bypassing the segment check
            // below, so it is refused.
            if (c == '/') return false;
            i += 2;
        }
        // Checked after decoding, so "%5C" and "%00" are refused just like literal characters.
        if (c == '\0' || c == '\\') return false;
        decoded.push_back(c);
    }
    // Every segment is checked; empty segments collapse, a trailing slash is kept.
    std::string clean;
    size_t start = 1;
    // Walks the segments after the leading slash; e.g. "/a//b/" yields "a", "", "b", "" and builds
    // "/a/b". The check also catches "%2e%2e", since it runs on the decoded text.
    while (start <= decoded.size()) {
        size_t end = decoded.find('/', start);
        if (end == std::string::npos) end = decoded.size();
        const std::string segment = decoded.substr(start, end - start);
        if (segment == "." || segment == "..") return false;
        if (!segment.empty()) clean += "/" + segment;
        start = end + 1;
    }
    // "/a//b/" thus ends as "/a/b/", and a lone "/" stays "/".
    if (decoded.size() > 1 && decoded.back() == '/') clean += "/";
    path = clean.empty() ? "/" : clean;
    return true;
}

WebHost::WebHost(std::string folder, std::string relayHost, PictureStore* pictures)
    : folder_(std::move(folder)), relayHost_(std::move(relayHost)), pictures_(pictures) {}

WebHost::Response WebHost::handle(const std::string& target) const {
    std::string path;
    std::string query;
    if (!DecodeRequestPath(target, path, query)) return NotFound();
    // Tells the client which relay host to use, as "qxr:" followed by the configured host.
    if (path == "/qxr.txt") return {200, "text/plain; charset=utf-8", "qxr:" + relayHost_, {}};
    // Pictures are looked up before the folder, so a folder file under the picture prefix is never
    // served; without a picture store every such path is 404.
    if (path.rfind(PicturePrefix, 0) == 0) {
        const std::string name = path.substr(std::string(PicturePrefix).size());
        if (pictures_) {
            if (auto bytes = pictures_->get(name)) return {200, ContentTypeFor(name), bytes->toString(), {}};
        }
        return NotFound();
    }
    std::string relative = path.substr(1);
    // The root and any path ending in "/" map to that directory's index.html.
    if (relative.empty() || relative.back() == '/') relative += "index.html";
    std::string file;
    if (!folder_.empty() && FindFolderFile(folder_, relative, file))
        return {200, ContentTypeFor(relative), {}, file};
    // Built-in pages are the fallback for an empty folder setting and for files the folder lacks
    // or refuses.
    const auto& files = BuiltInFiles();
    if (const auto it = files.find(relative); it != files.end())
        return {200, ContentTypeFor(relative), it->second, {}};
    return NotFound();
}
