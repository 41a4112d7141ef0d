# Every dependency is a Debian package installed by scripts/setup.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(nlohmann_json 3 REQUIRED)
find_package(glm REQUIRED)
# Tests and benchmarks are options: a build of the game alone needs neither library.
if(MOTO_TESTS)
  find_package(GTest REQUIRED)
endif()
if(MOTO_BENCH)
  find_package(benchmark REQUIRED)
endif()
