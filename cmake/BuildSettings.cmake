# Build-time settings: whoever ships the game supplies these on the cmake command line.
option(KORVEL_PACKAGED "Build the packaged executable rather than a development run" OFF)
option(KORVEL_LINUX_PACKAGE "Build the game for the Linux package: installed under /usr (the game in games/, its data in share/games/korvel), settings and logs in the player's home, no self-update" OFF)
if(KORVEL_LINUX_PACKAGE AND NOT KORVEL_PACKAGED)
  # The Linux package is a packaged game with a layout of its own: packaged defaults (no log unless asked,
  # its own configuration secrets) apply to it too.
  set(KORVEL_PACKAGED ON CACHE BOOL "Build the packaged executable rather than a development run" FORCE)
endif()
set(KORVEL_CONFIG_SECRET_V2 "korvel-dev-config-key-v2" CACHE STRING "Current configuration secret (24 bytes)")
set(KORVEL_CONFIG_SECRET_V1 "korvel-dev-config-key-v1.0" CACHE STRING "Older configuration secret (26 bytes)")
set(KORVEL_TG_BOT_TOKEN "" CACHE STRING "Messaging bot token for feedback reports")
set(KORVEL_TG_CHAT_ID "" CACHE STRING "Chat that receives feedback reports")
set(KORVEL_TG_API_HOST "" CACHE STRING "Host of the messaging bot API")
set(KORVEL_UPDATE_HOST "" CACHE STRING "Host of the update server")
set(KORVEL_UPDATE_PUBKEY "" CACHE STRING "Ed25519 public key that signs releases: base64 of its 32 raw bytes (tools/sign_release.sh prints it)")
set(KORVEL_DEV_ASSET_DIR "${CMAKE_SOURCE_DIR}/assets" CACHE PATH "Asset folder a development build falls back to")

string(LENGTH "${KORVEL_CONFIG_SECRET_V2}" _v2len)
string(LENGTH "${KORVEL_CONFIG_SECRET_V1}" _v1len)
if(NOT _v2len EQUAL 24)
  message(FATAL_ERROR "KORVEL_CONFIG_SECRET_V2 must be 24 bytes long (it is ${_v2len})")
endif()
if(NOT _v1len EQUAL 26)
  message(FATAL_ERROR "KORVEL_CONFIG_SECRET_V1 must be 26 bytes long (it is ${_v1len})")
endif()
if(KORVEL_PACKAGED AND (KORVEL_CONFIG_SECRET_V2 STREQUAL "korvel-dev-config-key-v2" OR
                        KORVEL_CONFIG_SECRET_V1 STREQUAL "korvel-dev-config-key-v1.0"))
  message(FATAL_ERROR "A packaged build needs its own configuration secrets: set KORVEL_CONFIG_SECRET_V2 and KORVEL_CONFIG_SECRET_V1")
endif()

# A packaged game that checks for updates but holds no valid key would refuse every download and so
# never start after the next release: such a build is stopped here rather than shipped.
string(REGEX REPLACE "[ \t\r\n]" "" _update_key "${KORVEL_UPDATE_PUBKEY}")
if(_update_key MATCHES "^[A-Za-z0-9+/]+=$")
  string(LENGTH "${_update_key}" _update_key_len)
else()
  set(_update_key_len 0)
endif()
if(NOT KORVEL_UPDATE_HOST STREQUAL "" AND NOT _update_key_len EQUAL 44 AND NOT KORVEL_LINUX_PACKAGE)
  if(KORVEL_PACKAGED)
    message(FATAL_ERROR "A packaged build with an update server (KORVEL_UPDATE_HOST=${KORVEL_UPDATE_HOST}) needs "
                        "the release signing key: set KORVEL_UPDATE_PUBKEY to the base64 text of the key's 32 raw "
                        "bytes (44 characters ending in '=', as 'tools/sign_release.sh pubkey KEY.pem' prints it)")
  else()
    message(WARNING "KORVEL_UPDATE_HOST is set without a valid KORVEL_UPDATE_PUBKEY: this build will refuse "
                    "every downloaded update")
  endif()
endif()

set(KORVEL_GENERATED_DIR ${CMAKE_BINARY_DIR}/generated)
# The Linux package's folders under its prefix, and the same seen from the executable's folder, which is
# how the game finds them: the package then runs wherever it is unpacked (dpkg -x into any folder).
set(KORVEL_PACKAGE_BIN_DIR games)
set(KORVEL_PACKAGE_DATA_DIR share/games/korvel)
set(KORVEL_PACKAGE_MODULE_DIR lib/korvel)
if(KORVEL_LINUX_PACKAGE)
  set(KORVEL_BUILD_KIND linux_package)
  file(RELATIVE_PATH KORVEL_PACKAGE_DATA_FROM_EXE /p/${KORVEL_PACKAGE_BIN_DIR} /p/${KORVEL_PACKAGE_DATA_DIR})
  file(RELATIVE_PATH KORVEL_PACKAGE_MODULE_FROM_EXE /p/${KORVEL_PACKAGE_BIN_DIR} /p/${KORVEL_PACKAGE_MODULE_DIR})
  # apt updates the package: the game neither asks a server for a new version nor replaces itself.
  if(NOT KORVEL_UPDATE_HOST STREQUAL "")
    message(STATUS "KORVEL_UPDATE_HOST is left out of the Linux package: apt updates it")
  endif()
  set(KORVEL_UPDATE_HOST_VALUE "")
  set(KORVEL_UPDATE_PUBKEY_VALUE "")
else()
  if(KORVEL_PACKAGED)
    set(KORVEL_BUILD_KIND portable)
  else()
    set(KORVEL_BUILD_KIND development)
  endif()
  set(KORVEL_PACKAGE_DATA_FROM_EXE "")
  set(KORVEL_PACKAGE_MODULE_FROM_EXE "")
  set(KORVEL_UPDATE_HOST_VALUE "${KORVEL_UPDATE_HOST}")
  set(KORVEL_UPDATE_PUBKEY_VALUE "${KORVEL_UPDATE_PUBKEY}")
endif()
configure_file(${CMAKE_SOURCE_DIR}/cmake/korvel_build.h.in ${KORVEL_GENERATED_DIR}/korvel_build.h @ONLY)
# The version has a header of its own: few files read it, and a new one rebuilds only those.
if(NOT PROJECT_VERSION MATCHES "^[0-9]+\\.[0-9]+$")
  message(FATAL_ERROR "project(korvel VERSION ${PROJECT_VERSION}): the game's version is MAJOR.MINOR")
endif()
configure_file(${CMAKE_SOURCE_DIR}/cmake/korvel_version.h.in ${KORVEL_GENERATED_DIR}/korvel_version.h @ONLY)
