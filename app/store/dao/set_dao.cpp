/*
 * Hands out a SetDao by value, holding just a pointer to the application's database.
 */
#include "app/store/dao/set_dao.h"

#include "app/store/init_database.h"

namespace kaliro::store {

SetDao setDao() { return SetDao(appDatabase()); }

}  // namespace kaliro::store
