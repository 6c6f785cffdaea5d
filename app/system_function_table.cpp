#include "app/system_function_table.h"

#include <dlfcn.h>

#include <string>

#include "util/object_base.h"
#include "util/text_codec.h"

namespace {

// The C runtime and the digest library: handles, threads, processes, module paths, program starts,
// timers, key and window queries go through the first, the SHA-1 digests through the second.
SystemFunctionRows table = {{
    {"libcrypto.so.3", "EVP_MD_CTX_new"},
    {"libcrypto.so.3", "EVP_sha1"},
    {"libcrypto.so.3", "EVP_DigestInit_ex"},
    {"libcrypto.so.3", "EVP_DigestUpdate"},
    {"libcrypto.so.3", "EVP_DigestFinal_ex"},
    {"libcrypto.so.3", "EVP_MD_CTX_free"},
    {"libc.so.6", "close"},
    {"libc.so.6", "pthread_create"},
    {"libc.so.6", "kill"},
    {"libc.so.6", "readlink"},
    {"libc.so.6", "posix_spawnp"},
    {"libc.so.6", "timer_create"},
    {"libc.so.6", "timer_delete"},
    {"libc.so.6", "ioctl"},
    {"libc.so.6", "getpid"},
    {"libc.so.6", "getppid"},
    {"libc.so.6", "clock_gettime"},
}};

std::string overrideLibrary;
std::string overrideFunction;

WideText quoted(const std::string& name) {
    return u"\"" + FromUtf8(name) + u"\"";
}

}  // namespace

const SystemFunctionRows& SystemFunctionTable() {
    return table;
}

void ResolveSystemFunctionTable() {
    for (size_t i = 0; i < table.size(); ++i) {
        SystemFunction& row = table[i];
        const std::string library = (i == 0 && !overrideLibrary.empty()) ? overrideLibrary : row.library;
        const std::string function = (i == 0 && !overrideFunction.empty()) ? overrideFunction : row.name;
        // The libraries stay loaded for the life of the process.
        void* handle = dlopen(library.c_str(), RTLD_NOW | RTLD_GLOBAL);
        if (!handle) throw RuntimeError(u"载入运行时所需要的外部动态链接库文件" + quoted(library) + u"失败!");
        row.address = dlsym(handle, function.c_str());
        if (!row.address)
            throw RuntimeError(u"在外部动态链接库" + quoted(library) + u"中未找到所需要的输出函数" +
                               quoted(function) + u"!");
    }
}

void SetSystemFunctionOverrideForTesting(const std::string& library, const std::string& function) {
    overrideLibrary = library;
    overrideFunction = function;
}
