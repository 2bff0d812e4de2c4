-- Realtime: the synced tables' changes reach the members of the business.
-- Under row security a delete event carries only the key and cannot be
-- filtered on business_id; the program reads only the id of a delete.

begin;

do $$
declare
    t text;
begin
    foreach t in array array['orders', 'order_items', 'order_services', 'order_add_ons', 'payments', 'customers',
                             'branches', 'inventory_items', 'inventory_movements', 'shop_services', 'expenses',
                             'shop_settings', 'sms_templates']
    loop
        if not exists (select 1 from pg_publication_tables
                       where pubname = 'supabase_realtime' and schemaname = 'public' and tablename = t) then
            execute format('alter publication supabase_realtime add table public.%I', t);
        end if;
    end loop;
end
$$;

commit;
