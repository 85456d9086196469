# Writes OUTPUT, a C++ source defining EmbeddedPageFiles() over the gzip files GZIP_FILES, served
# under the names NAMES (the same order). Run with cmake -P.
set(definitions "")
set(entries "")
list(LENGTH NAMES count)
math(EXPR last "${count} - 1")
foreach(index RANGE ${last})
    list(GET NAMES ${index} name)
    list(GET GZIP_FILES ${index} file)
    file(READ ${file} hex HEX)
    file(SHA256 ${file} hash)
    string(SUBSTRING ${hash} 0 20 tag)
    string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
    string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)" "\\1\n" bytes "${bytes}")
    string(APPEND definitions "const unsigned char kFile${index}[] = {\n${bytes}};\n")
    string(APPEND entries "    {\"${name}\", kFile${index}, \"\\\"${tag}\\\"\"},\n")
endforeach()
file(WRITE ${OUTPUT}.new "// Generated from web/ by cmake/EmbedPageFiles.cmake.
#include \"export/PageAssets.h\"

#include <array>

namespace {

${definitions}
const std::array<EmbeddedFile, ${count}> kFiles{{
${entries}}};

} // namespace

std::span<const EmbeddedFile> EmbeddedPageFiles() {
    return kFiles;
}
")
file(COPY_FILE ${OUTPUT}.new ${OUTPUT} ONLY_IF_DIFFERENT)
