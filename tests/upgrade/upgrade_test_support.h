/*
 * Helpers shared by the upgrade test files, all header-only inline code. TempFolder owns a fresh
 * directory for its lifetime, and the file functions read and write raw bytes and report modes and
 * trees. writeZip builds archives through libarchive, and SigningKey holds an OpenSSL Ed25519 key
 * pair, from which tests take the public key as hex and signatures over given bytes.
 */
#pragma once
// Temporary folders, zip archives and Ed25519 keys made inside the tests.
#include <archive.h>
#include <archive_entry.h>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace upgrade_test {

namespace fs = std::filesystem;

class TempFolder {
public:
    // mkdtemp replaces the six X characters in place, which is why the pattern is held in a
    // mutable string whose buffer is passed.
    TempFolder() {
        std::string pattern = (fs::temp_directory_path() / "quorella-upgrade-XXXXXX").string();
        path_ = ::mkdtemp(pattern.data());
    }
    ~TempFolder() {
        // The error_code overload is used, so a failed removal is ignored instead of throwing from
        // the destructor.
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    // Copying is disabled because a copy would remove the same folder a second time.
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    [[nodiscard]] const fs::path& path() const { return path_; }
    // The folder with a trailing "/", as the program folder is written.
    [[nodiscard]] std::string folder() const { return path_.string() + "/"; }

private:
    fs::path path_;
};

// Reads the whole file in binary mode; a file that cannot be opened gives an empty string.
inline std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void writeFile(const fs::path& path, const std::string& bytes) {
    // The temporary stream truncates any existing file and is flushed and closed at the end of the
    // statement.
    std::ofstream(path, std::ios::binary) << bytes;
}

// Returns only the permission and special bits (07777) with the file-type bits masked off; a path
// that cannot be stat'ed gives 0.
inline unsigned modeOf(const fs::path& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return 0;
    return info.st_mode & 07777;
}

// Every path below `root`, relative, sorted ("a", "a/b", ...).
inline std::vector<std::string> listTree(const fs::path& root) {
    std::vector<std::string> names;
    std::error_code ec;
    // The first iteration error ends the walk and keeps what was found so far, so a missing root
    // gives an empty list.
    for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec))
        names.push_back(fs::relative(it->path(), root).string());
    std::sort(names.begin(), names.end());
    return names;
}

struct ZipEntry {
    enum class Kind { File, Folder, Symlink };
    std::string name;
    std::string content;  // the link target for a symbolic link
    Kind kind = Kind::File;
    // This is the default mode for files; folders get 0755 through folderEntry.
    unsigned mode = 0644;
};

inline ZipEntry folderEntry(std::string name) {
    return ZipEntry{std::move(name), {}, ZipEntry::Kind::Folder, 0755};
}

// A zip archive of the entries; with a passphrase every file is encrypted (traditional PKWARE).
inline bool writeZip(const fs::path& path, const std::vector<ZipEntry>& entries,
                     const char* passphrase = nullptr) {
    // The writer is freed on every return path, including the early failures.
    std::unique_ptr<archive, decltype(&archive_write_free)> writer(archive_write_new(), &archive_write_free);
    archive_write_set_format_zip(writer.get());
    if (passphrase) {
        // Encryption and the passphrase are set before the file is opened, like the format; any
        // rejection ends the call with false.
        if (archive_write_set_options(writer.get(), "zip:encryption=zipcrypt") != ARCHIVE_OK) return false;
        if (archive_write_set_passphrase(writer.get(), passphrase) != ARCHIVE_OK) return false;
    }
    if (archive_write_open_filename(writer.get(), path.c_str()) != ARCHIVE_OK) return false;
    for (const ZipEntry& e : entries) {
        std::unique_ptr<archive_entry, decltype(&archive_entry_free)> entry(archive_entry_new(),
                                                                            &archive_entry_free);
        archive_entry_set_pathname_utf8(entry.get(), e.name.c_str());
        // A fixed modification time makes the same entries produce the same archive bytes on every
        // run.
        archive_entry_set_mtime(entry.get(), 1'700'000'000, 0);
        switch (e.kind) {
            case ZipEntry::Kind::File:
                archive_entry_set_filetype(entry.get(), AE_IFREG);
                // Only files carry a size, and the header has to announce it before the data is
                // written.
                archive_entry_set_size(entry.get(), static_cast<la_int64_t>(e.content.size()));
                break;
            case ZipEntry::Kind::Folder:
                archive_entry_set_filetype(entry.get(), AE_IFDIR);
                break;
            case ZipEntry::Kind::Symlink:
                archive_entry_set_filetype(entry.get(), AE_IFLNK);
                archive_entry_set_symlink(entry.get(), e.content.c_str());
                break;
        }
        archive_entry_set_perm(entry.get(), e.mode);
        if (archive_write_header(writer.get(), entry.get()) != ARCHIVE_OK) return false;
        // Data is written only for files with content; empty files, folders and links need just
        // the header.
        if (e.kind == ZipEntry::Kind::File && !e.content.empty() &&
            archive_write_data(writer.get(), e.content.data(), e.content.size()) < 0)
            return false;
    }
    return archive_write_close(writer.get()) == ARCHIVE_OK;
}

// An Ed25519 key pair made for one test.
class SigningKey {
public:
    // If the context cannot be made or key generation fails, key_ stays null.
    SigningKey() {
        std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> context(
            EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr), &EVP_PKEY_CTX_free);
        EVP_PKEY* made = nullptr;
        if (context && EVP_PKEY_keygen_init(context.get()) == 1) EVP_PKEY_keygen(context.get(), &made);
        key_.reset(made);
    }
    // 64 hex digits.
    [[nodiscard]] std::string publicHex() const {
        // Ed25519 public keys are 32 raw bytes. length comes back as the count written, and each
        // byte becomes two lowercase digits, high nibble first.
        unsigned char raw[32];
        size_t length = sizeof raw;
        EVP_PKEY_get_raw_public_key(key_.get(), raw, &length);
        static const char digits[] = "0123456789abcdef";
        std::string hex;
        for (size_t i = 0; i < length; ++i) {
            hex += digits[raw[i] >> 4];
            hex += digits[raw[i] & 15];
        }
        return hex;
    }
    [[nodiscard]] std::string sign(const std::string& bytes) const {
        std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
        // Ed25519 signs the whole message in a single EVP_DigestSign call with no digest given,
        // hence the null arguments; the buffer is sized for 64 bytes and trimmed to the length
        // reported.
        std::string signature(64, '\0');
        size_t length = signature.size();
        EVP_DigestSignInit(context.get(), nullptr, nullptr, nullptr, key_.get());
        EVP_DigestSign(context.get(), reinterpret_cast<unsigned char*>(signature.data()), &length,
                       reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
        signature.resize(length);
        return signature;
    }

private:
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key_{nullptr, &EVP_PKEY_free};
};

}  // namespace upgrade_test
