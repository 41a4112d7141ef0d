# The phone bridge (engine_phone): JNI headers and libjvm from the JDK; the player class is compiled into
# the build tree.
find_package(Java 17 REQUIRED COMPONENTS Development)
if(NOT JAVA_HOME AND NOT DEFINED ENV{JAVA_HOME})
  # /usr/bin/javac is a link into the JDK; the JDK's root is two levels above the real file.
  file(REAL_PATH ${Java_JAVAC_EXECUTABLE} MOTO_JAVAC)
  get_filename_component(JAVA_HOME ${MOTO_JAVAC} DIRECTORY)
  get_filename_component(JAVA_HOME ${JAVA_HOME} DIRECTORY)
endif()
find_package(JNI 17 REQUIRED COMPONENTS JVM)
target_include_directories(engine_phone PUBLIC ${JNI_INCLUDE_DIRS})
target_link_libraries(engine_phone PUBLIC ${JAVA_JVM_LIBRARY})
# libjvm is not on the loader's path: every program that links the bridge finds it by rpath.
get_filename_component(MOTO_JVM_DIR ${JAVA_JVM_LIBRARY} DIRECTORY)
target_link_options(engine_phone INTERFACE "LINKER:-rpath,${MOTO_JVM_DIR}")
set(MOTO_JAVA_CLASSES ${CMAKE_BINARY_DIR}/java/classes CACHE INTERNAL "compiled host classes")
file(GLOB_RECURSE MOTO_HOST_JAVA CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/platform/java/*.java)
add_custom_command(
  OUTPUT ${CMAKE_BINARY_DIR}/java/host_classes.stamp
  COMMAND ${CMAKE_COMMAND} -E make_directory ${MOTO_JAVA_CLASSES}
  COMMAND ${Java_JAVAC_EXECUTABLE} -encoding UTF-8 -d ${MOTO_JAVA_CLASSES} ${MOTO_HOST_JAVA}
  COMMAND ${CMAKE_COMMAND} -E touch ${CMAKE_BINARY_DIR}/java/host_classes.stamp
  DEPENDS ${MOTO_HOST_JAVA}
  COMMENT "Compiling the host player class")
add_custom_target(java_host_classes ALL DEPENDS ${CMAKE_BINARY_DIR}/java/host_classes.stamp)
add_dependencies(engine_phone java_host_classes)
