# Fails unless the first release that METAINFO or CHANGELOG lists, its newest,
# is VERSION.
#   cmake -DMETAINFO=FILE -DVERSION=X.Y.Z -P CheckNewestRelease.cmake
#   cmake -DCHANGELOG=FILE -DVERSION=X.Y.Z -P CheckNewestRelease.cmake
if(DEFINED METAINFO)
    set(listing ${METAINFO})
    set(release "<release version=\"([^\"]*)\"")
else()
    set(listing ${CHANGELOG})
    # An entry's first line: "romwick (X.Y.Z) unstable; urgency=medium".
    set(release "^romwick \\(([^)]*)\\)")
endif()
file(READ ${listing} text)
if(NOT text MATCHES "${release}")
    message(FATAL_ERROR "${listing} lists no release")
endif()
if(NOT CMAKE_MATCH_1 STREQUAL VERSION)
    message(FATAL_ERROR "the newest release in ${listing} is ${CMAKE_MATCH_1}, the version ${VERSION}")
endif()
message(STATUS "the newest release is ${VERSION}")
