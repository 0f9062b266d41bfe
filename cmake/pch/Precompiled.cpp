// Gives the precompiled header of the suite's own code a target to be built in.
