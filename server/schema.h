#pragma once

class Database;

// Brings the database up to the newest schema version, one recorded step at a time
// (PRAGMA user_version). Refuses a database written by a newer server.
void migrateSchema(Database &db);
