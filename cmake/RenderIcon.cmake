# SPDX-License-Identifier: GPL-3.0-or-later
# Pixel sizes of the drawings in packaging/, rendered at build time with rsvg-convert
# (Debian: librsvg2-bin), since Qt reads no SVG without a plugin and menus ask for PNGs.
find_program(VEXMIRE_RSVG_CONVERT rsvg-convert)

# vexmire_render_icon(SVG SIZE OUTPUT): a build rule that renders SVG as a SIZE×SIZE PNG.
function(vexmire_render_icon svg size output)
  get_filename_component(folder ${output} DIRECTORY)
  add_custom_command(OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}
    COMMAND ${VEXMIRE_RSVG_CONVERT} --width=${size} --height=${size} --output=${output} ${svg}
    DEPENDS ${svg} VERBATIM)
endfunction()
