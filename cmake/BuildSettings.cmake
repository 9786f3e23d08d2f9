# Build-time settings: whoever ships the game supplies these on the cmake command line.
option(KORVEL_PACKAGED "Build the packaged executable rather than a development run" OFF)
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
if(NOT KORVEL_UPDATE_HOST STREQUAL "" AND NOT _update_key_len EQUAL 44)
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
if(KORVEL_PACKAGED)
  set(KORVEL_PACKAGED_VALUE 1)
else()
  set(KORVEL_PACKAGED_VALUE 0)
endif()
configure_file(${CMAKE_SOURCE_DIR}/cmake/korvel_build.h.in ${KORVEL_GENERATED_DIR}/korvel_build.h @ONLY)
