# Run by CPack on the staged files before they are packed.
set(stage "${CPACK_TEMPORARY_DIRECTORY}")

# The manual pages compressed, with no name or time stamp inside, so the same sources give the
# same package.
file(GLOB_RECURSE pages "${stage}/*.1")
list(FILTER pages INCLUDE REGEX "/man/man1/[^/]+\\.1$")
foreach(page ${pages})
  execute_process(COMMAND gzip -9nf "${page}" RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "gzip ${page} failed")
  endif()
endforeach()

# The compiler's notes are of no use in the installed programs (CPack strips the symbols).
if(CPACK_QM_OBJCOPY)
  file(GLOB programs "${stage}/usr/bin/*")
  foreach(program ${programs})
    execute_process(COMMAND "${CPACK_QM_OBJCOPY}" --remove-section=.comment "${program}")
  endforeach()
endif()

# The screens show two words as the program has always spelt them ("Hilight", "LineLenght").
file(WRITE "${stage}/usr/share/lintian/overrides/quillmark"
     "quillmark: spelling-error-in-binary Hilight Highlight [usr/bin/quillmark]\n"
     "quillmark: spelling-error-in-binary Lenght Length [usr/bin/quillmark]\n")
