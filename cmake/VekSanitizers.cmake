if(VEK_SANITIZE)
    # The engine is built without RTTI, so the vptr check cannot run. GCC's undefined set
    # leaves out float-to-int overflow, which world, terrain and picture code must never do.
    add_compile_options(-fsanitize=address,undefined,float-cast-overflow -fno-sanitize=vptr
                        -fno-sanitize-recover=all -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined,float-cast-overflow)
endif()
