#pragma once

class Database;

// Brings the database up to the newest schema version, one recorded step at a time (each
// backend records the version its own way and runs the steps in its own dialect). Refuses a
// database written by a newer server. Servers starting together on one shared database migrate
// one after the other: the steps run in a write transaction.
void migrateSchema(Database &db);
