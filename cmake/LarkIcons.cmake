# The application icon at every size, rendered by the build from the one source picture
# (data/icons/larkspiral.svg) into ${LARK_ICON_DIR}/larkspiral-<n>.png; target lark_icons.
set(LARK_ICON_SOURCE ${CMAKE_SOURCE_DIR}/data/icons/larkspiral.svg)
set(LARK_ICON_DIR ${CMAKE_BINARY_DIR}/icons)
# The Windows icon group's order: resource ids 1 to 6.
set(LARK_ICON_SIZES 16 24 32 48 64 256)
set(LARK_ICON_PNGS)
foreach(size ${LARK_ICON_SIZES})
  list(APPEND LARK_ICON_PNGS ${LARK_ICON_DIR}/larkspiral-${size}.png)
endforeach()
add_custom_command(OUTPUT ${LARK_ICON_PNGS}
  COMMAND ${CMAKE_SOURCE_DIR}/tools/make-icons.sh ${LARK_ICON_SOURCE} ${LARK_ICON_DIR}
  DEPENDS ${CMAKE_SOURCE_DIR}/tools/make-icons.sh ${LARK_ICON_SOURCE}
  COMMENT "Rendering the application icon"
  VERBATIM)
add_custom_target(lark_icons DEPENDS ${LARK_ICON_PNGS})
