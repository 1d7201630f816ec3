if(VEK_SANITIZE)
    # The engine is built without RTTI, so the vptr check cannot run. float-cast-overflow is
    # not part of UBSan's default group: a float converted to an integer it does not fit
    # (script values, heights, colours) is caught too.
    add_compile_options(-fsanitize=address,undefined,float-cast-overflow -fno-sanitize=vptr
                        -fno-sanitize-recover=all -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined,float-cast-overflow)
endif()
