# Outside libraries, found once here and used by target name everywhere.
pkg_check_modules(ICU REQUIRED IMPORTED_TARGET icu-uc icu-i18n)
pkg_check_modules(LIBZIP REQUIRED IMPORTED_TARGET libzip)
pkg_check_modules(SAMPLERATE REQUIRED IMPORTED_TARGET samplerate)
pkg_check_modules(ESPEAKNG REQUIRED IMPORTED_TARGET espeak-ng)
pkg_check_modules(FLAC REQUIRED IMPORTED_TARGET flac)
pkg_check_modules(AVCODEC REQUIRED IMPORTED_TARGET libavcodec libavformat libavutil)
pkg_check_modules(SPEEXDSP REQUIRED IMPORTED_TARGET speexdsp)
pkg_check_modules(UTF8PROC REQUIRED IMPORTED_TARGET libutf8proc)
find_package(Boost 1.74 REQUIRED COMPONENTS filesystem regex)
find_package(nlohmann_json REQUIRED)
find_package(Eigen3 REQUIRED NO_MODULE)
find_package(fmt REQUIRED)
find_package(spdlog REQUIRED)
find_package(OpenMP REQUIRED)

find_library(SONIC_LIBRARY sonic REQUIRED)
add_library(talvex_dep_sonic INTERFACE)
target_link_libraries(talvex_dep_sonic INTERFACE ${SONIC_LIBRARY})

find_library(HTSENGINE_LIBRARY HTSEngine REQUIRED)
add_library(talvex_dep_htsengine INTERFACE)
target_link_libraries(talvex_dep_htsengine INTERFACE ${HTSENGINE_LIBRARY})

# espeak-ng's data as Debian installs it; a setting overrides it at run time.
set(TALVEX_ESPEAK_DATA_DIR /usr/lib/x86_64-linux-gnu/espeak-ng-data CACHE PATH "espeak-ng data folder")
