# ui: images for sprites (stb), Dear ImGui with its SDL2 and OpenGL3 backends for drawing.
pkg_check_modules(UI_STB REQUIRED IMPORTED_TARGET stb)
target_link_libraries(engine PUBLIC PkgConfig::UI_STB)
# physics: Bullet (rigid bodies, collision, casts).
pkg_check_modules(PHYSICS_BULLET REQUIRED IMPORTED_TARGET bullet)
target_link_libraries(engine PUBLIC PkgConfig::PHYSICS_BULLET)
