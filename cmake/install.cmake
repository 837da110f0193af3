# `cmake --install BUILD [--prefix DIR]`: the program, its libraries, the assets, a desktop
# entry and its icon, in the places desktops look (GNUInstallDirs).
set(HW_INSTALLED_ASSETS ${CMAKE_INSTALL_DATADIR}/hogwash/assets)
# The installed program looks for its assets relative to its own folder.
file(RELATIVE_PATH hw_assets_from_bin ${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}
     ${CMAKE_INSTALL_PREFIX}/${HW_INSTALLED_ASSETS})
set_source_files_properties(${CMAKE_SOURCE_DIR}/app/main.cpp PROPERTIES
                            COMPILE_DEFINITIONS HOGWASH_INSTALLED_ASSETS="${hw_assets_from_bin}")

install(TARGETS hogwash RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
set(hw_installed_libs hw_game ${HW_ENGINE_LIBS})
if(TARGET hw_devtools)
  list(APPEND hw_installed_libs hw_devtools)
endif()
install(TARGETS ${hw_installed_libs} LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}/hogwash)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/assets/ DESTINATION ${HW_INSTALLED_ASSETS} PATTERN "*.md" EXCLUDE)
install(FILES ${CMAKE_SOURCE_DIR}/dist/hogwash.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
# The game's own pig icon, drawn by tools/make_sprites.py.
install(FILES ${CMAKE_SOURCE_DIR}/assets/sprites/pig.png DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/128x128/apps
        RENAME hogwash.png)
