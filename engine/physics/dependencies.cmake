# physics: Bullet (rigid bodies, collision, casts).
pkg_check_modules(PHYSICS_BULLET REQUIRED IMPORTED_TARGET bullet)
target_link_libraries(engine_physics PRIVATE PkgConfig::PHYSICS_BULLET)
