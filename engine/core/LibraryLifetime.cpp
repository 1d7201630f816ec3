// Creates the engine when the library is loaded and destroys it when it is unloaded.
