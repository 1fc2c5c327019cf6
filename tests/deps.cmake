# The set-up script's message for a user with neither root nor sudo.
add_test(NAME deps_names_packages_without_sudo COMMAND ${CMAKE_CURRENT_LIST_DIR}/deps_message_test.sh)
