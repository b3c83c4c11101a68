# Fails naming every include that points up the layers.
#   cmake -DROOT=<source tree> -P CheckLayering.cmake
set(rules
    "client/core|client/(shell|matches|minigames|social)/"
    "client/minigames|client/matches/")
set(found 0)
foreach(rule ${rules})
  string(REPLACE "|" ";" parts "${rule}")
  list(GET parts 0 folder)
  list(SUBLIST parts 1 -1 forbidden)
  string(JOIN "|" forbidden ${forbidden})
  file(GLOB_RECURSE sources "${ROOT}/${folder}/*.h" "${ROOT}/${folder}/*.cpp")
  foreach(source ${sources})
    file(STRINGS "${source}" hits REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<](${forbidden})")
    foreach(hit ${hits})
      file(RELATIVE_PATH where "${ROOT}" "${source}")
      message(SEND_ERROR "${where}: ${hit}")
      math(EXPR found "${found} + 1")
    endforeach()
  endforeach()
endforeach()
if(found GREATER 0)
  message(FATAL_ERROR "${found} include(s) against the layering")
endif()
