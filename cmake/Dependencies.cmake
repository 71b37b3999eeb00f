# Every library the build needs, found here so that a missing one stops the
# configure step naming the Debian package that brings it, not the link
# twenty minutes later. scripts/setup-deps installs all of these packages;
# scripts/check-link-deps checks the link lines against that list.
function(require_dependency found what debian_package)
  if(NOT ${found})
    message(FATAL_ERROR "${what} was not found: install the Debian package "
      "${debian_package} (scripts/setup-deps installs every dependency)")
  endif()
endfunction()

set(_qt_packages
  Core qt6-base-dev Gui qt6-base-dev Widgets qt6-base-dev Network qt6-base-dev
  Concurrent qt6-base-dev PrintSupport qt6-base-dev Test qt6-base-dev Svg qt6-svg-dev
  Charts qt6-charts-dev Pdf qt6-pdf-dev PdfWidgets qt6-pdf-dev
  Multimedia qt6-multimedia-dev MultimediaWidgets qt6-multimedia-dev
  WebEngineWidgets qt6-webengine-dev HttpServer "qt6-httpserver-dev and qt6-websockets-dev")
# pairs of component and package
list(LENGTH _qt_packages _qt_n)
math(EXPR _qt_last "${_qt_n} - 2")
set(_qt_components)
foreach(_i RANGE 0 ${_qt_last} 2)
  list(GET _qt_packages ${_i} _c)
  list(APPEND _qt_components ${_c})
endforeach()
find_package(Qt6 6.4 COMPONENTS ${_qt_components})
foreach(_i RANGE 0 ${_qt_last} 2)
  math(EXPR _j "${_i} + 1")
  list(GET _qt_packages ${_i} _c)
  list(GET _qt_packages ${_j} _p)
  require_dependency(Qt6${_c}_FOUND "Qt 6 ${_c}" "${_p}")
endforeach()

find_package(PkgConfig)
require_dependency(PKG_CONFIG_FOUND "pkg-config" pkg-config)
foreach(_m SIMDJSON:simdjson:libsimdjson-dev SQLCIPHER:sqlcipher:libsqlcipher-dev
           SODIUM:libsodium:libsodium-dev QRENCODE:libqrencode:libqrencode-dev
           XLSXWRITER:xlsxwriter:libxlsxwriter-dev
           SQLITE3:sqlite3:libsqlite3-dev FONTCONFIG:fontconfig:libfontconfig-dev)
  string(REPLACE ":" ";" _m "${_m}")
  list(GET _m 0 _var)
  list(GET _m 1 _module)
  list(GET _m 2 _package)
  pkg_check_modules(${_var} QUIET IMPORTED_TARGET ${_module})
  require_dependency(${_var}_FOUND "pkg-config module ${_module}" ${_package})
endforeach()

find_package(RapidJSON QUIET)
require_dependency(RapidJSON_FOUND "RapidJSON" rapidjson-dev)
find_package(QuaZip-Qt6 QUIET)
require_dependency(QuaZip-Qt6_FOUND "QuaZip (Qt 6)" libquazip1-qt6-dev)
find_package(ICU COMPONENTS uc i18n QUIET)
require_dependency(ICU_FOUND "ICU" libicu-dev)
find_package(qpdf QUIET)
require_dependency(qpdf_FOUND "qpdf" libqpdf-dev)
# The local databases' cipher is built on it; linked by name in
# link_hot_libraries_first.
find_package(OpenSSL QUIET COMPONENTS Crypto)
require_dependency(OPENSSL_CRYPTO_LIBRARY "the crypto library (libcrypto.so)" libssl-dev)
# zint has neither a CMake nor a pkg-config file.
find_library(ZINT_LIBRARY zint)
require_dependency(ZINT_LIBRARY "zint" libzint-dev)
if(NOT TARGET zint::zint)
  add_library(zint::zint UNKNOWN IMPORTED)
  set_target_properties(zint::zint PROPERTIES IMPORTED_LOCATION ${ZINT_LIBRARY})
endif()
