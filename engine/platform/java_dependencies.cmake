# The phone bridge (engine_phone): JNI headers and libjvm from the JDK; the player class is compiled into
# the build tree. An Android build (android/, not run here) takes jni.h from the NDK instead.
if(ANDROID)
  # The NDK's sysroot has jni.h, and the app's own runtime is the JVM: nothing to find or link. Gradle
  # compiles the Java side.
  return()
endif()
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
# Compiles Java sources into a class folder, once they or what they build on change:
# moto_javac(TARGET OUTPUT folder SOURCES files... [CLASSPATH path] [DEPENDS targets...] [COMMENT text]).
function(moto_javac target)
  cmake_parse_arguments(J "" "OUTPUT;CLASSPATH;COMMENT" "SOURCES;DEPENDS" ${ARGN})
  set(stamp ${J_OUTPUT}.stamp)
  set(classpath "")
  if(J_CLASSPATH)
    set(classpath -cp ${J_CLASSPATH})
  endif()
  add_custom_command(
    OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${J_OUTPUT}
    COMMAND ${Java_JAVAC_EXECUTABLE} -encoding UTF-8 -Xlint:all -Werror ${classpath} -d ${J_OUTPUT} ${J_SOURCES}
    COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
    DEPENDS ${J_SOURCES} ${J_DEPENDS}
    COMMENT "${J_COMMENT}"
    VERBATIM)
  add_custom_target(${target} ALL DEPENDS ${stamp})
endfunction()

set(MOTO_JAVA_CLASSES ${CMAKE_BINARY_DIR}/java/classes CACHE INTERNAL "compiled host classes")
file(GLOB_RECURSE MOTO_HOST_JAVA CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/platform/java/*.java)
moto_javac(java_host_classes OUTPUT ${MOTO_JAVA_CLASSES} SOURCES ${MOTO_HOST_JAVA}
           COMMENT "Compiling the host player class")
add_dependencies(engine_phone java_host_classes)
