# Fuzz targets for the small readers of outside input: the preselection file, the settings
# text, device-change records, simulator and scenario files, USB descriptors and strings.
# Seeds are in corpus/<target>/; scripts/fuzz-smoke.sh runs every target briefly.

# Coverage feedback needs the library code instrumented, not only the target itself.
foreach(lib ${ZOZI_FLOOR_LIBRARIES})
  if(TARGET ${lib})
    target_compile_options(${lib} PRIVATE -fsanitize=fuzzer-no-link)
  endif()
endforeach()

function(zozi_add_reader_fuzzer name source)
  add_executable(${name} ${source})
  target_include_directories(${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${ARGN})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
endfunction()

zozi_add_reader_fuzzer(fuzz_ini_file FuzzIniFile.cpp zozi_wizard)
zozi_add_reader_fuzzer(fuzz_settings_text FuzzSettingsText.cpp zozi_app)
zozi_add_reader_fuzzer(fuzz_interface_record FuzzInterfaceRecord.cpp zozi_device)
zozi_add_reader_fuzzer(fuzz_sim_terminals FuzzSimTerminals.cpp zozi_sim)
zozi_add_reader_fuzzer(fuzz_scenario FuzzScenario.cpp zozi_scenario)
zozi_add_reader_fuzzer(fuzz_usb_descriptors FuzzUsbDescriptors.cpp zozi_usb)
