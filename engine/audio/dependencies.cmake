# Audio: OpenAL Soft plays, libsndfile decodes WAV and OGG.
pkg_check_modules(OPENAL REQUIRED IMPORTED_TARGET openal)
pkg_check_modules(SNDFILE REQUIRED IMPORTED_TARGET sndfile)
target_link_libraries(engine_audio PRIVATE PkgConfig::OPENAL PkgConfig::SNDFILE)
