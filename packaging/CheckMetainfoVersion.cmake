# Fails unless the first release that METAINFO lists, its newest, is VERSION.
#   cmake -DMETAINFO=FILE -DVERSION=X.Y.Z -P CheckMetainfoVersion.cmake
file(READ ${METAINFO} metainfo)
if(NOT metainfo MATCHES "<release version=\"([^\"]*)\"")
    message(FATAL_ERROR "${METAINFO} lists no release")
endif()
if(NOT CMAKE_MATCH_1 STREQUAL VERSION)
    message(FATAL_ERROR "the newest release in ${METAINFO} is ${CMAKE_MATCH_1}, the version ${VERSION}")
endif()
message(STATUS "the newest release is ${VERSION}")
