# cmake -DEMBED=cmake/EmbedPageFiles.cmake -DWORK=FOLDER -P embed-page-files.cmake
# A page file's entity tag follows its bytes: other bytes under the same name get another tag
# (so a browser's copy from before an upgrade is not revalidated as current), and the same bytes
# get the same tag again (so a rebuild does not make every browser fetch the files anew).
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})

# The tag that EMBED gives the file CONTENT when served as NAME.
function(tag_of name content result)
    string(MD5 key "${name}${content}")
    set(input ${WORK}/${key}.gz)
    set(output ${WORK}/${key}.cpp)
    file(WRITE ${input} "${content}")
    execute_process(COMMAND ${CMAKE_COMMAND} -DNAMES=${name} -DGZIP_FILES=${input}
                            -DOUTPUT=${output} -P ${EMBED}
                    RESULT_VARIABLE failed)
    if(failed)
        message(FATAL_ERROR "${EMBED} failed on ${name}")
    endif()
    file(READ ${output} source)
    # The entry reads {"NAME", kFile0, "\"TAG\""}.
    if(NOT source MATCHES "{\"${name}\", kFile0, \"\\\\\"([^\"\\\\]+)\\\\\"\"}")
        message(FATAL_ERROR "no entry with a tag for ${name} in:\n${source}")
    endif()
    set(${result} ${CMAKE_MATCH_1} PARENT_SCOPE)
endfunction()

tag_of(page.js "let version = 1;\n" old)
tag_of(page.js "let version = 2;\n" new)
tag_of(page.js "let version = 1;\n" again)
file(REMOVE_RECURSE ${WORK})
if(old STREQUAL new)
    message(FATAL_ERROR "two contents of page.js share the tag ${old}")
endif()
if(NOT old STREQUAL again)
    message(FATAL_ERROR "one content of page.js got the tags ${old} and ${again}")
endif()
